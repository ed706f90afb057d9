-- Grid column settings per window kind and program key, and the tree-list layouts.
CREATE TABLE setcol (
    billname      varchar(60) NOT NULL,
    programname   varchar(20) NOT NULL DEFAULT 'KELVORA',
    id            varchar(10) NOT NULL,
    feildname     varchar(60) NOT NULL,
    len           varchar(10),
    chinesename   varchar(60),
    showflag      integer NOT NULL DEFAULT 1,
    fabc          varchar(1) NOT NULL DEFAULT 'F',
    fgroup        varchar(60),
    havegroup     integer NOT NULL DEFAULT 0,
    qslen         varchar(10),
    qschinesename varchar(60),
    qsshowflag    integer,
    PRIMARY KEY (billname, programname, id)
);

CREATE TABLE setcoldbtree (
    billname      varchar(60) NOT NULL,
    programname   varchar(20) NOT NULL DEFAULT 'KELVORA',
    feildname     varchar(60) NOT NULL,
    userid        varchar(10) NOT NULL DEFAULT '',
    dbvisible     boolean NOT NULL DEFAULT true,
    dbindex       integer,
    dblinecount   integer,
    dbcolindex    integer,
    dbrowindex    integer,
    dbbandindex   integer,
    dbcaption     varchar(60),
    dbsortorder   integer,
    dbwidth       integer,
    qsdbvisible   boolean,
    qsdbindex     integer,
    qsdbcolindex  integer,
    qsdbwidth     integer,
    qsdbcaption   varchar(60),
    PRIMARY KEY (billname, programname, feildname, userid)
);
