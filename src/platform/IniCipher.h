#pragma once
// Enciphering of the server settings in ini/System.ini: DES in ECB mode over 8-byte blocks,
// stored as Base64 text.
//
// Key: the first 8 bytes of SHA-256 over the UTF-8 bytes of the pass phrase (DES ignores the
// low bit of each byte). Padding: the last block is filled with n bytes of value n (1..8), so
// a text whose length is a multiple of 8 gets a whole block of padding. Text is UTF-8.
// An empty text enciphers to an empty text and back. The same values come out of
//   printf '%s' VALUE | openssl enc -des-ecb -K KEYHEX -provider legacy -provider default | base64
// with KEYHEX the first 16 hex digits of sha256sum of the pass phrase.
//
// Pass phrase: the environment variable KELVORA_INI_PASSPHRASE when set, otherwise the value
// "Security/IniPassPhrase" of the user's configuration (QSettings "kelvora"/"kelvora"), otherwise
// the built-in default. Files written with one pass phrase are read only with the same one.
#include <QString>
#include <optional>

namespace IniCipher {

// The built-in pass phrase, used when neither the environment nor the configuration names one.
QString defaultPassPhrase();
// The pass phrase in force (see above).
QString passPhrase();

// Base64 text of the DES-enciphered value; empty for an empty value.
QString encipher(const QString& plain, const QString& passPhrase = IniCipher::passPhrase());
// The plain value; empty for an empty text; nullopt when the text is not Base64, not whole
// blocks, badly padded or not UTF-8 (a wrong key shows as one of these).
std::optional<QString> decipher(const QString& text, const QString& passPhrase = IniCipher::passPhrase());

} // namespace IniCipher
