-- Schema of a K9300 programming simulator drive database (*.SIMDATA, SQLite 3).
--
-- Column names are exactly those the program reads.  Types follow the reads:
-- integer columns INTEGER, text and memo columns TEXT, floating columns REAL,
-- so that a value comes back as an integer or a text as the reader expects.
-- Per-series tables carry the series name as prefix; this file creates them for
-- the series K9300.  The per-version tables (K9300_<version>_<kind>) are built
-- by the program from the base tables and the Firm... delta tables, except the
-- per-version model tables, which the program reads at start-up and which the
-- generator therefore ships ready built.

------------------------------------------------------------------------------
-- Global tables (one per file)
------------------------------------------------------------------------------

CREATE TABLE REV (
    ID               INTEGER PRIMARY KEY,  -- numbered automatically
    Revision_Number  TEXT,
    LastUpdate       TEXT,      -- date, ISO 8601
    Modifications    TEXT,
    DBDisplayName    TEXT,
    Description      TEXT,
    UpdateFileMain   TEXT,
    UpdateFileDB     TEXT,
    UpdateInfoFile   TEXT
);

CREATE TABLE Inverters (
    InvID                        INTEGER,
    InverterID                   INTEGER,
    SeriesName                   TEXT,
    InverterType                 INTEGER,
    InvMemoAdr                   INTEGER,
    InvMemoKey                   INTEGER,
    InvMemoKeyCountry            INTEGER,
    InvMemoSize                  INTEGER,
    InvRamAdr                    INTEGER,
    InvRamKey                    TEXT,
    InvRamSize                   INTEGER,
    Wizard                       INTEGER,
    WaitTimeInit                 INTEGER,
    WaitTimeEtc                  INTEGER,
    EnterNonVolatile             INTEGER,
    EnterVolatile                INTEGER,
    WizardKey                    INTEGER,
    WizardOFF                    INTEGER,
    WizardON                     INTEGER,
    FlashAdr                     INTEGER,
    DispOrder                    INTEGER,
    HelpPath_lang1               TEXT,
    HelpPath_lang2               TEXT,
    Func67H_Support              INTEGER,
    UseUSB                       INTEGER,
    reg_spec_ver                 INTEGER,
    serial_no                    INTEGER,
    serial_no_size               INTEGER,
    softwareversion_address      INTEGER,
    softwareversion_size         INTEGER,
    Invmodel_address             INTEGER,
    Invmodel_size                INTEGER,
    ctrlmethod_address           INTEGER,
    ctrlmethod_size              INTEGER,
    Initmode_address             INTEGER,
    Initmode_size                INTEGER,
    Autodependency_address       INTEGER,
    Autodependency_data          INTEGER,
    Autodependency_ID            TEXT,
    NOC_InitModeScript_Status    INTEGER,
    NOC_ControlModeScript_Status INTEGER,
    NOC_ModelKVAScript_Status    INTEGER,
    Quick_Start_Guide            TEXT,
    Technical_Manual             TEXT,
    Drive_Image_Link             TEXT,
    CPUID                        TEXT,
    VexilID                      TEXT,
    LegacyID                     TEXT,
    LegacyControlMethodPrmID     TEXT,
    LegacyInitModePrmID          TEXT,
    FlashTool                    TEXT
);

CREATE TABLE InvControlInit (
    InitID         INTEGER,
    InverterID     INTEGER,
    FlashID        INTEGER,
    InitName       TEXT,
    DataValue      INTEGER,
    DefaultValue   INTEGER,
    DefaultVisible INTEGER
);

CREATE TABLE InvLocalInit (
    InitID         INTEGER,
    InverterID     INTEGER,
    InitNameID     INTEGER,
    InitName       TEXT,
    VerMin         INTEGER,
    VerMax         INTEGER,
    DefaultValue   INTEGER,
    DefaultVisible INTEGER
);

CREATE TABLE Units (
    UnitID     INTEGER,
    UnitNameID INTEGER,
    UnitName   TEXT,
    Unit       TEXT,
    UnitCoef   REAL,
    UnitDigit  INTEGER
);

-- Text tables: the default language and the second language.
CREATE TABLE StrAlarm         (AlarmNameID INTEGER,       DefLang TEXT, Lang1 TEXT);
CREATE TABLE StrParameter     (ParamNameID INTEGER,       DefLang TEXT, Lang1 TEXT);
CREATE TABLE StrParamSelect   (SelectNameID INTEGER,      DefLang TEXT, Lang1 TEXT);
CREATE TABLE StrFunc          (FuncNameID INTEGER,        DefLang TEXT, Lang1 TEXT);
CREATE TABLE StrMonitor       (MonNameID INTEGER,         DefLang TEXT, Lang1 TEXT);
CREATE TABLE StrMonBit        (BitNameID INTEGER,         DefLang TEXT, Lang1 TEXT);
CREATE TABLE StrTerminal      (TerminalNameID INTEGER,    DefLang TEXT, Lang1 TEXT);
CREATE TABLE StrVisualMonitor (VisualMonStringID INTEGER, DefLang TEXT, Lang1 TEXT);
CREATE TABLE StrCategory      (CategoryNameID INTEGER,    DefLang TEXT, HelpID INTEGER, Lang1 TEXT);
CREATE TABLE StrHelp          (HelpID INTEGER,            DefLang TEXT, Lang1 TEXT);
CREATE TABLE StrLanguage      (LanguageID INTEGER,        DefLang TEXT, Lang1 TEXT);
CREATE TABLE StrUnit          (UnitNameID INTEGER,        DefLang TEXT, Lang1 TEXT);
CREATE TABLE StrInit          (InitNameID INTEGER,        DefLang TEXT, Lang1 TEXT);

-- Sub-group names and keypad texts; CategoryNameID is the two-character
-- group key such as "b1".
CREATE TABLE StrCategory_Main (
    InvID                INTEGER,
    Version              INTEGER,
    CategoryNameID       TEXT,
    DefLang              TEXT,
    OperatorTextGroup    TEXT,
    OperatorTextSubGroup TEXT
);

------------------------------------------------------------------------------
-- Base tables of the series K9300
------------------------------------------------------------------------------

CREATE TABLE K9300_Version (
    InverterID INTEGER,
    Version    INTEGER,
    BaseVer    INTEGER,
    Model      TEXT,
    Info       TEXT,
    DispOrder  INTEGER
);

CREATE TABLE K9300_InvForm (
    InverterID INTEGER,
    kVAval     INTEGER,
    FormName   TEXT,
    Capacity   TEXT,
    Voltage    INTEGER
);

CREATE TABLE K9300_Parameter (
    ParameterID    INTEGER,
    Constant       TEXT,
    PName          TEXT,
    ParamNameID    INTEGER,
    ParamName      TEXT,
    CategoryNameID INTEGER,
    CategoryName   TEXT,
    SelectID       INTEGER,
    Address        INTEGER,
    NewAddress     INTEGER,
    Size           INTEGER,
    MinVal         INTEGER,
    MaxVal         INTEGER,
    DefVal         INTEGER,
    UnitID         INTEGER,
    UnitName       TEXT,
    Unit           TEXT,
    UnitCoef       REAL,
    UnitDigit      INTEGER,
    Changeflg      INTEGER,
    Dispflg        INTEGER,
    EditType       INTEGER,
    DispType       INTEGER,
    ControlDisp    TEXT,
    PassEdit       INTEGER,
    OffLineEdit    INTEGER,
    UserConst      INTEGER,
    LimitCheck     INTEGER,
    DispMon        INTEGER,
    DispUser       INTEGER,
    MotorType      INTEGER,
    DependScript   TEXT,
    HelpID         INTEGER,
    HelpPath       TEXT,
    fixed_id       INTEGER,
    KVADependent   INTEGER,
    OperatorText   TEXT
);

CREATE TABLE K9300_ParamSelect (
    ParamSelectID INTEGER,
    SelectID      INTEGER,
    SName         TEXT,
    SelectNameID  INTEGER,
    SelectName    TEXT,
    DispOrder     INTEGER,
    Val           TEXT,
    MinVal        INTEGER,
    MaxVal        INTEGER,
    ActionType    INTEGER,
    ControlDisp   TEXT,
    OffLineEdit   INTEGER,
    [Key]         INTEGER,
    OperatorText  TEXT
);

CREATE TABLE K9300_Monitor (
    MonitorID    INTEGER,
    Constant     TEXT,
    MName        TEXT,
    MonNameID    INTEGER,
    MonName      TEXT,
    GroupID      INTEGER,
    OnBitNameID  INTEGER,
    OnBName      TEXT,
    OnBitName    TEXT,
    OffBitNameID INTEGER,
    OffBName     TEXT,
    OffBitName   TEXT,
    BitPosition  INTEGER,
    BitRange     INTEGER,
    AdrType      INTEGER,
    Address      INTEGER,
    NewAddress   INTEGER,
    Size         INTEGER,
    UnitID       INTEGER,
    UnitName     TEXT,
    Unit         TEXT,
    UnitCoef     REAL,
    UnitDigit    INTEGER,
    PrmUnitID    INTEGER,
    EditType     INTEGER,
    DispType     INTEGER,
    ControlDisp  TEXT,
    [Order]      INTEGER,
    Order2       INTEGER,
    MotorType    INTEGER,
    HelpID       INTEGER,
    HelpPath     TEXT,
    fixed_id     INTEGER,
    OperatorText TEXT,
    MinTag       TEXT,
    MaxTag       TEXT,
    MaxActualTag TEXT,
    MinRange     INTEGER,
    MaxRange     INTEGER
);

CREATE TABLE K9300_Alarm (
    AlarmID     INTEGER,
    AName       TEXT,
    AlarmNameID INTEGER,
    AlarmName   TEXT,
    AlarmCode   TEXT,
    AlarmType   INTEGER,
    HelpID      INTEGER,
    HelpPath    TEXT,
    fixed_id    INTEGER
);

-- MinVal, MaxVal and DefVal are NULL where a row leaves that field alone.
CREATE TABLE K9300_ChangeParamVal (
    ID          INTEGER,
    GrpVal      INTEGER,
    SetVal      INTEGER,
    ParameterID INTEGER,
    MinVal      INTEGER,
    MaxVal      INTEGER,
    DefVal      INTEGER
);

CREATE TABLE K9300_Func (
    FuncID     INTEGER,
    FuncNameID INTEGER,
    FuncName   TEXT,
    Useflg     INTEGER
);

CREATE TABLE K9300_Terminal (
    TerminalID      INTEGER,
    TerminalNameID  INTEGER,
    TerminalName    TEXT,
    ParameterNumber TEXT,
    MonitorNumber   TEXT
);

CREATE TABLE K9300_MultiStepInfo (
    MultiStepInfoID INTEGER,
    MultiStepKind   INTEGER,
    MultiStepValue  INTEGER
);

CREATE TABLE K9300_ParamEditCheck (
    MenuID      INTEGER,
    DriveStatus INTEGER,
    ParameterID INTEGER
);

CREATE TABLE K9300_VisualMonItem (
    ItemID             INTEGER,
    TerminalID         INTEGER,
    ItemType           INTEGER,
    ItemType_Kind      INTEGER,
    ItemRect_X         INTEGER,
    ItemRect_Y         INTEGER,
    ItemRect_CX        INTEGER,
    ItemRect_CY        INTEGER,
    NumberKind         INTEGER,
    TargetNumber       TEXT,
    MultiStepPattern   INTEGER,
    MultiStepCondition TEXT,
    StringID1          INTEGER,
    String1            TEXT,
    StringID2          INTEGER,
    String2            TEXT,
    Notes              TEXT
);

------------------------------------------------------------------------------
-- Firmware delta tables.  Each row belongs to one series (InverterID) and
-- the software version that introduces it; ChangeType 1 changes an existing
-- row, 2 adds a row, 3 removes a row.
------------------------------------------------------------------------------

CREATE TABLE FirmStrAlarm         (InverterID INTEGER, Version INTEGER, ChangeType INTEGER, AlarmNameID INTEGER,       DefLang TEXT, Lang1 TEXT);
CREATE TABLE FirmStrParam         (InverterID INTEGER, Version INTEGER, ChangeType INTEGER, ParamNameID INTEGER,       DefLang TEXT, Lang1 TEXT);
CREATE TABLE FirmStrParamSelect   (InverterID INTEGER, Version INTEGER, ChangeType INTEGER, SelectNameID INTEGER,      DefLang TEXT, Lang1 TEXT);
CREATE TABLE FirmStrFunc          (InverterID INTEGER, Version INTEGER, ChangeType INTEGER, FuncNameID INTEGER,        DefLang TEXT, Lang1 TEXT);
CREATE TABLE FirmStrMon           (InverterID INTEGER, Version INTEGER, ChangeType INTEGER, MonNameID INTEGER,         DefLang TEXT, Lang1 TEXT);
CREATE TABLE FirmStrMonBit        (InverterID INTEGER, Version INTEGER, ChangeType INTEGER, BitNameID INTEGER,         DefLang TEXT, Lang1 TEXT);
CREATE TABLE FirmStrTerminal      (InverterID INTEGER, Version INTEGER, ChangeType INTEGER, TerminalNameID INTEGER,    DefLang TEXT, Lang1 TEXT);
CREATE TABLE FirmStrVisualMonitor (InverterID INTEGER, Version INTEGER, ChangeType INTEGER, VisualMonStringID INTEGER, DefLang TEXT, Lang1 TEXT);

CREATE TABLE FirmAlarm (
    InverterID  INTEGER,
    Version     INTEGER,
    ChangeType  INTEGER,
    AlarmID     INTEGER,
    AlarmNameID INTEGER,
    AlarmCode   TEXT,
    AlarmType   INTEGER,
    HelpID      INTEGER,
    fixed_id    INTEGER
);

CREATE TABLE FirmChangeParamVal (
    InverterID  INTEGER,
    Version     INTEGER,
    ChangeType  INTEGER,
    ID          INTEGER,
    GrpVal      INTEGER,
    SetVal      INTEGER,
    ParameterID INTEGER,
    MinVal      INTEGER,
    MaxVal      INTEGER,
    DefVal      INTEGER
);

CREATE TABLE FirmParam (
    InverterID     INTEGER,
    Version        INTEGER,
    ChangeType     INTEGER,
    ParameterID    INTEGER,
    Constant       TEXT,
    ParamNameID    INTEGER,
    CategoryNameID INTEGER,
    SelectID       INTEGER,
    Address        INTEGER,
    size           INTEGER,
    MinVal         INTEGER,
    MaxVal         INTEGER,
    DefVal         INTEGER,
    UnitID         INTEGER,
    Changeflg      INTEGER,
    Dispflg        INTEGER,
    EditType       INTEGER,
    DispType       INTEGER,
    ControlDisp    TEXT,
    PassEdit       INTEGER,
    OffLineEdit    INTEGER,
    UserConst      INTEGER,
    LimitCheck     INTEGER,
    DispMon        INTEGER,
    DispUser       INTEGER,
    MotorType      INTEGER,
    DependScript   TEXT,
    HelpID         INTEGER,
    fixed_id       INTEGER
);

CREATE TABLE FirmParamSelect (
    InverterID    INTEGER,
    Version       INTEGER,
    ChangeType    INTEGER,
    ParamSelectID INTEGER,
    SelectID      INTEGER,
    SelectNameID  INTEGER,
    DispOrder     INTEGER,
    Val           TEXT,
    MinVal        INTEGER,
    MaxVal        INTEGER,
    ActionType    INTEGER,
    ControlDisp   TEXT,
    OffLineEdit   INTEGER,
    [Key]         INTEGER
);

CREATE TABLE FirmParamEditCheck (
    InverterID  INTEGER,
    Version     INTEGER,
    ChangeType  INTEGER,
    MenuID      INTEGER,
    DriveStatus INTEGER,
    ParameterID INTEGER
);

CREATE TABLE FirmFunc (
    InverterID INTEGER,
    Version    INTEGER,
    ChangeType INTEGER,
    FuncID     INTEGER,
    FuncNameID INTEGER,
    Useflg     INTEGER
);

CREATE TABLE FirmMon (
    InverterID   INTEGER,
    Version      INTEGER,
    ChangeType   INTEGER,
    MonitorID    INTEGER,
    Constant     TEXT,
    MonNameID    INTEGER,
    GroupID      INTEGER,
    OnBitNameID  INTEGER,
    OffBitNameID INTEGER,
    BitPosition  INTEGER,
    BitRange     INTEGER,
    AdrType      INTEGER,
    Address      INTEGER,
    size         INTEGER,
    UnitID       INTEGER,
    PrmUnitID    INTEGER,
    EditType     INTEGER,
    DispType     INTEGER,
    ControlDisp  TEXT,
    [Order]      INTEGER,
    Order2       INTEGER,
    MotorType    INTEGER,
    HelpID       INTEGER,
    fixed_id     INTEGER
);

CREATE TABLE FirmVisualMonItem (
    InverterID         INTEGER,
    Version            INTEGER,
    ChangeType         INTEGER,
    ItemID             INTEGER,
    TerminalID         INTEGER,
    ItemType           INTEGER,
    ItemRect_X         INTEGER,
    ItemRect_Y         INTEGER,
    ItemRect_CX        INTEGER,
    ItemRect_CY        INTEGER,
    NumberKind         INTEGER,
    TargetNumber       TEXT,
    MultiStepPattern   INTEGER,
    MultiStepCondition TEXT,
    StringID1          INTEGER,
    String1            TEXT,
    StringID2          INTEGER,
    String2            TEXT,
    Notes              TEXT
);

CREATE TABLE FirmTerminal (
    InverterID      INTEGER,
    Version         INTEGER,
    ChangeType      INTEGER,
    TerminalID      INTEGER,
    TerminalNameID  INTEGER,
    TerminalName    TEXT,
    ParameterNumber TEXT,
    MonitorNumber   TEXT
);

CREATE TABLE FirmMultiStepInfo (
    InverterID      INTEGER,
    Version         INTEGER,
    ChangeType      INTEGER,
    MultiStepInfoID INTEGER,
    MultiStepKind   INTEGER,
    MultiStepValue  INTEGER
);

CREATE TABLE FirmInvForm (
    InverterID INTEGER,
    Version    INTEGER,
    ChangeType INTEGER,
    kVAval     INTEGER,
    FormName   TEXT,
    Capacity   TEXT,
    Voltage    INTEGER
);
