-- The upgrade batches an account set has had. The upgrade window runs each batch of its script
-- in one transaction with its row here (keyed by the digest of the batch's text), and skips a
-- batch whose row exists, so running the same script twice changes nothing. An account set
-- made by these scripts already has everything the shipped batches bring (its VERSION is the
-- program's), so the window refuses it until a later version ships new batches.
CREATE TABLE kv_upgradelog (
    digest    char(64) PRIMARY KEY,
    firstline text NOT NULL DEFAULT '',
    version   varchar(20),
    applied   timestamp NOT NULL DEFAULT now()
);
