#pragma once
// The entries of the text table by name: the value is the entry's number, the name says the
// text's role. Language files translate entries by number.
namespace telvan {

enum class Msg : int {
    // Main window (its step labels run from StepLabel1 on).
    Begin = 0,
    StepLabel1 = 1,
    NoConfigurationOpened = 9,
    UseStep1ToOpenOrCreate = 10,
    OpenedConfiguration = 11,
    InformationHint = 12,
    OptionsHint = 13,
    CloseConfiguratorHint = 14,
    NewConfigurationCaption = 15,
    OpenConfigurationCaption = 16,
    UpdateDeviceCaption = 17,
    ProjectNotValid = 18,
    NewVersionAvailableLink = 19,
    SetCommunicationCaption = 20,
    DmxDefaultValueCaption = 21,
    NewConfigurationHint = 22,
    OpenConfigurationHint = 23,
    SetCommunicationHint = 24,
    DmxDefaultValueHint = 25,
    UpdateDeviceHint = 26,

    // New configuration dialog.
    NewProjectTitle = 100,
    NewProjectDescription = 101,
    NewProjectNameLabel = 102,
    NewProjectOk = 103,
    NewProjectCancel = 104,
    ConfigurationNameInvalid = 105,
    ConfigurationNameExists = 106,
    ConfigurationNameEmpty = 107,
    NewProjectNameHint = 108,
    NewProjectOkHint = 109,
    NewProjectCancelHint = 110,

    // Open configuration dialog.
    OpenConfTitle = 200,
    OpenConfDescription = 201,
    OpenConfListLabel = 202,
    OpenConfOk = 203,
    OpenConfCancel = 204,
    OpenConfListHint = 205,
    OpenConfOkHint = 206,
    OpenConfCancelHint = 207,

    // Options dialog.
    OptionsTitle = 300,
    OptionsDescription = 301,
    LanguagePage = 302,
    ConnectionPage = 303,
    SelectedLanguage = 304,
    PageWord = 305,
    PageOf = 306,
    PreviousPage = 307,
    NextPage = 308,
    EnableInternet = 309,
    CheckUpdateAtStart = 310,
    CheckUpdateNow = 311,
    OptionsOk = 312,
    OptionsCancel = 313,
    NewVersionAvailable = 314,
    NoUpdateAvailable = 315,
    ChangeLanguageFrom = 316,
    ChangeLanguageTo = 317,
    ChangeLanguageEnd = 318,
    SettingsPage = 319,
    JumpFieldTables = 320,
    DoubleClickAutoSize = 321,

    // DMX default values editor.
    DmxTitle = 500,
    DmxDescription = 501,
    DmxOk = 502,
    DmxCancel = 503,
    DmxChannelHeader = 504, // then the default value and mnemonic headers
    DmxErrorRow = 507,
    DmxDefaultValueRange = 508,
    DmxValueColumnHint = 509,
    DmxMnemonicColumnHint = 510,
    DmxOkHint = 511,
    DmxCancelHint = 512,

    // Update dialog.
    UpdateTitle = 802,
    UpdateDescription = 803,
    UpdateAddressLabel = 806,
    UpdateOptionsLabel = 814,
    UpdateFirmwareAndConfiguration = 815,
    UpdateFirmware = 816,
    UpdateConfiguration = 817,
    UpdateReadBack = 818,
    UpdateCancel = 819,
    UpdateExecute = 820,
    UpdateAddressByte1Hint = 821, // then the hints of bytes 2 to 4
    UpdateOptionsHint = 832,
    UpdateReadBackHint = 833,
    UpdateCancelHint = 834,
    UpdateExecuteHint = 835,
    DeviceNotFound = 836,
    CheckTheIpAddress = 837,

    // Grid row commands.
    RowInUseOverwrite = 900,
    ClipboardDoesNotFit = 901,
    NothingCopiedHere = 902,

    // Communication parameters editor.
    ParGenTitle = 1000,
    ParGenDescription = 1001,
    ParGenOk = 1002,
    ParGenCancel = 1003,
    ParGenOkHint = 1004,
    ParGenCancelHint = 1005,
    DmxPanelCaption = 1006,
    DmxDirectionLabel = 1007,
    DmxDirectionHint = 1008,
    DmxChannelsLabel = 1009,
    DmxChannelsHint = 1010,
    ParGenChannelsRange = 1011,
    EthernetPanelCaption = 1094,
    IpAddressLabel = 1095,
    IpByte1Hint = 1096, // then bytes 2 to 4
    SubnetMaskLabel = 1100,
    MaskByte1Hint = 1101, // then bytes 2 to 4
    GatewayEnable = 1105,
    GatewayEnableHint = 1106,
    GatewayByte1Hint = 1107, // then bytes 2 to 4
    EndLineResistor = 1143,
    EndLineResistorHint = 1144,
    ModbusPanelCaption = 1145,
    SerialLabel = 1146, // each label of the Modbus panel is followed by its field's hint
    BaudRateLabel = 1148,
    ParityLabel = 1150,
    StopBitsLabel = 1152,
    TimeoutLabel = 1154,
    CyclicDelayLabel = 1156,
    ParGenTwoStopBitsNeedNoParity = 1158,
    ParGenTimeoutRange = 1159,
    ParGenCyclicDelayRange = 1160,

    // Texts of this program in the table's free range, so that language files translate them.
    FileCannotBeRead = 1161,
    FileNotWellFormed = 1162,
    DefaultsShownNote = 1163,
    FileNotSaved = 1164,
    PreviousFileUnchanged = 1165,
    ThisFile = 1166,
    BuildNoRoot = 1167,
    BuildNoSection = 1168,
    BuildTooManyRules = 1169,
    BuildAttributeMissing = 1170,
    BuildAttributeNotInteger = 1171,
    BuildAttributeOutOfRange = 1172,
    RowWord = 1173,
    ImagesNotWritten = 1174,
    AccessTooManyRows = 1175,
    AccessReadNote = 1176,
    UpdaterNotStarted = 1177,
    OverlapFills = 1178,
    OverlapWhichRow = 1179,
    OverlapAlsoFills = 1180,
    OverlapTakes = 1181,
    OverlapAlsoTakes = 1182,
    PollTimeShorterThanPass = 1183,
    BusOverloaded = 1184,
    OnePass = 1185,
    BusLoad = 1186,
    ErrorsCount = 1187,
    WarningsCount = 1188,
    HiddenTable = 1189,
    ProblemsTab = 1190,
    DataMapTab = 1191,
    SavePicture = 1192,
    SeverityError = 1193,          // then warning and information
    ProblemsColumnSeverity = 1196, // then table, row, column and problem
    ByteWord = 1201,
    ByteUnused = 1202,
    UndoButton = 1203,
    RedoButton = 1204,
    FindLabel = 1205,

    // Modbus access table editor.
    AccessTitle = 1400,
    AccessDescription = 1401,
    AccessFirstButton = 1402,     // OK, Cancel, Delete, Insert, Copy, Paste
    AccessFirstButtonHint = 1408, // their hints, in the same order
    AccessReadPage = 1414,
    AccessWritePage = 1415,
    AccessErrorRow = 1468,
    AccessReadSlaveId = 1469,
    AccessReadType = 1470,
    AccessReadAddress = 1471,
    AccessReadNPoint = 1472,
    AccessReadPollTime = 1473,
    AccessReadMaxError = 1474,
    AccessReadPosition = 1475,
    AccessReadStartBit = 1476,
    AccessReadTooManyBytes = 1477,
    AccessWriteSlaveId = 1479,
    AccessWriteType = 1480,
    AccessWriteAddress = 1481,
    AccessWriteNPoint = 1482,
    AccessWritePollTime = 1483,
    AccessWriteMaxError = 1484,
    AccessWritePosition = 1485,
    AccessWriteStartBit = 1486,
    AccessWriteTooManyBytes = 1487,
    DeleteRowQuestion = 1488,
};

// The entry `steps` places after `first`, for runs of texts used in order (step labels, the
// hints of the four address bytes, the access editor's buttons).
constexpr Msg nthAfter(Msg first, int steps)
{
    return static_cast<Msg>(static_cast<int>(first) + steps);
}

} // namespace telvan
