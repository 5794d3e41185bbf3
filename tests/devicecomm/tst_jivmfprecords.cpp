// Result and request records: reading rules, defaults and exact JSON text.

#include "jivmfpparam.h"
#include "jivmfpresult.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QtTest>
#include <memory>

namespace {

// A device state reply with a distinct value for each text and number. Fields are counted in the
// order used here: text fields end in their position, numbers are eleven times it
// (DetectableMinWidth is third, so 33), and flags alternate from one to the next. A value that
// lands in the wrong field therefore shows up in the comparison.
const char kStateFilledIn[] = "{"
    "\"ErrorCode\":7,\"Description\":\"d\",\"ErrorDetails\":\"e\","
    "\"FeederSource\":\"FeederSource-1\","
    "\"PlatenSource\":\"PlatenSource-2\","
    "\"DetectableMinWidth\":33,"
    "\"DetectableMinHeight\":44,"
    "\"CurrentMode\":\"CurrentMode-5\","
    "\"DeviceState\":\"DeviceState-6\","
    "\"PrintState\":\"PrintState-7\","
    "\"LastPcPrintId\":\"LastPcPrintId-8\","
    "\"LastJobError\":\"LastJobError-9\","
    "\"SpecialMode\":\"SpecialMode-10\","
    "\"ActionType\":121,"
    "\"ActionUser\":\"ActionUser-12\","
    "\"CurrentPcPrintPaperSize\":\"CurrentPcPrintPaperSize-13\","
    "\"DeviceError\":154,"
    "\"DeviceErrorEx\":\"DeviceErrorEx-15\","
    "\"ServiceErr\":\"ServiceErr-16\","
    "\"BwTonerVolumn\":187,"
    "\"CTonerVolumn\":198,"
    "\"MTonerVolumn\":209,"
    "\"YTonerVolumn\":220,"
    "\"TrayManualSize\":\"TrayManualSize-21\","
    "\"Tray1PaperSize\":\"Tray1PaperSize-22\","
    "\"Tray2PaperSize\":\"Tray2PaperSize-23\","
    "\"Tray3PaperSize\":\"Tray3PaperSize-24\","
    "\"Tray4PaperSize\":\"Tray4PaperSize-25\","
    "\"Tray5PaperSize\":\"Tray5PaperSize-26\","
    "\"TraySelect\":297,"
    "\"TrayManuaPages\":308,"
    "\"Tray1CurPages\":319,"
    "\"Tray2CurPages\":330,"
    "\"Tray3CurPages\":341,"
    "\"Tray4CurPages\":352,"
    "\"Tray5CurPages\":363,"
    "\"HasUpdateTar\":false,"
    "\"IsEth0Ok\":true,"
    "\"IsFtpDirOk\":false,"
    "\"IsLock\":true,"
    "\"EnableZFAudit\":false,"
    "\"CanDoTask\":true,"
    "\"PrintPages\":440,"
    "\"ScanPages\":451,"
    "\"CopyPages\":462,"
    "\"MaxLogRows\":473,"
    "\"CurLogRows\":484}";

// The same values in the order in which the record writes them. SpecialMode and the action fields
// move up behind CurrentMode, LastJobError goes before LastPcPrintId, and the page counts come
// before the toner values. Together with the input this shows that reading does not depend on key
// order and that writing has a fixed one.
const char kStateFilledOut[] = "{"
    "\"ErrorCode\":7,\"Description\":\"d\",\"ErrorDetails\":\"e\","
    "\"FeederSource\":\"FeederSource-1\","
    "\"PlatenSource\":\"PlatenSource-2\","
    "\"DetectableMinWidth\":33,"
    "\"DetectableMinHeight\":44,"
    "\"CurrentMode\":\"CurrentMode-5\","
    "\"SpecialMode\":\"SpecialMode-10\","
    "\"ActionType\":121,"
    "\"ActionUser\":\"ActionUser-12\","
    "\"DeviceState\":\"DeviceState-6\","
    "\"PrintState\":\"PrintState-7\","
    "\"LastJobError\":\"LastJobError-9\","
    "\"LastPcPrintId\":\"LastPcPrintId-8\","
    "\"CurrentPcPrintPaperSize\":\"CurrentPcPrintPaperSize-13\","
    "\"DeviceError\":154,"
    "\"DeviceErrorEx\":\"DeviceErrorEx-15\","
    "\"ServiceErr\":\"ServiceErr-16\","
    "\"PrintPages\":440,"
    "\"ScanPages\":451,"
    "\"CopyPages\":462,"
    "\"BwTonerVolumn\":187,"
    "\"CTonerVolumn\":198,"
    "\"MTonerVolumn\":209,"
    "\"YTonerVolumn\":220,"
    "\"TrayManualSize\":\"TrayManualSize-21\","
    "\"Tray1PaperSize\":\"Tray1PaperSize-22\","
    "\"Tray2PaperSize\":\"Tray2PaperSize-23\","
    "\"Tray3PaperSize\":\"Tray3PaperSize-24\","
    "\"Tray4PaperSize\":\"Tray4PaperSize-25\","
    "\"Tray5PaperSize\":\"Tray5PaperSize-26\","
    "\"TraySelect\":297,"
    "\"TrayManuaPages\":308,"
    "\"Tray1CurPages\":319,"
    "\"Tray2CurPages\":330,"
    "\"Tray3CurPages\":341,"
    "\"Tray4CurPages\":352,"
    "\"Tray5CurPages\":363,"
    "\"HasUpdateTar\":false,"
    "\"IsEth0Ok\":true,"
    "\"IsFtpDirOk\":false,"
    "\"IsLock\":true,"
    "\"EnableZFAudit\":false,"
    "\"CanDoTask\":true,"
    "\"MaxLogRows\":473,"
    "\"CurLogRows\":484}";

// What the state record writes after reading "{}". The defaults that are not zero, false or empty
// are PlatenSource and CurrentMode "unknown", SpecialMode "none" and IsFtpDirOk true.
const char kStateDefaults[] = "{"
    "\"ErrorCode\":0,\"Description\":\"\",\"ErrorDetails\":\"\","
    "\"FeederSource\":\"\","
    "\"PlatenSource\":\"unknown\","
    "\"DetectableMinWidth\":0,"
    "\"DetectableMinHeight\":0,"
    "\"CurrentMode\":\"unknown\","
    "\"SpecialMode\":\"none\","
    "\"ActionType\":0,"
    "\"ActionUser\":\"\","
    "\"DeviceState\":\"\","
    "\"PrintState\":\"\","
    "\"LastJobError\":\"\","
    "\"LastPcPrintId\":\"\","
    "\"CurrentPcPrintPaperSize\":\"\","
    "\"DeviceError\":0,"
    "\"DeviceErrorEx\":\"\","
    "\"ServiceErr\":\"\","
    "\"PrintPages\":0,"
    "\"ScanPages\":0,"
    "\"CopyPages\":0,"
    "\"BwTonerVolumn\":0,"
    "\"CTonerVolumn\":0,"
    "\"MTonerVolumn\":0,"
    "\"YTonerVolumn\":0,"
    "\"TrayManualSize\":\"\","
    "\"Tray1PaperSize\":\"\","
    "\"Tray2PaperSize\":\"\","
    "\"Tray3PaperSize\":\"\","
    "\"Tray4PaperSize\":\"\","
    "\"Tray5PaperSize\":\"\","
    "\"TraySelect\":0,"
    "\"TrayManuaPages\":0,"
    "\"Tray1CurPages\":0,"
    "\"Tray2CurPages\":0,"
    "\"Tray3CurPages\":0,"
    "\"Tray4CurPages\":0,"
    "\"Tray5CurPages\":0,"
    "\"HasUpdateTar\":false,"
    "\"IsEth0Ok\":false,"
    "\"IsFtpDirOk\":true,"
    "\"IsLock\":false,"
    "\"EnableZFAudit\":false,"
    "\"CanDoTask\":false,"
    "\"MaxLogRows\":0,"
    "\"CurLogRows\":0}";


// What the state record writes when no object could be parsed. The three word defaults are filled
// in by a successful parse, so here they are still empty, while IsFtpDirOk is true either way. The
// replacements search for exact text and do nothing if it is absent, so they must follow changes
// to kStateDefaults.
QByteArray stateInitial()
{
    QByteArray s(kStateDefaults);
    s.replace("\"PlatenSource\":\"unknown\"", "\"PlatenSource\":\"\"");
    s.replace("\"CurrentMode\":\"unknown\"", "\"CurrentMode\":\"\"");
    s.replace("\"SpecialMode\":\"none\"", "\"SpecialMode\":\"\"");
    return s;
}

// The three fields with which all result records begin, at their initial values and without
// braces.
const char kBase[] = "\"ErrorCode\":0,\"Description\":\"\",\"ErrorDetails\":\"\"";

// Appends the fields of one record to the base fields. The rest must bring its own leading comma,
// as in ",\"TaskId\":\"\"", or be empty for the bare base record.
QByteArray withBase(const char* rest) { return QByteArray("{") + kBase + rest + "}"; }

// The kinds that makeResult builds from JSON text. "base" is left out because that record takes no
// input here.
const QStringList kKinds = {"scanStart", "scanState", "getFile", "printStart", "copyStart", "config", "state"};

// Turns the kind named in a data row into a record built from the JSON text, so one test body can
// serve all result types. The caller owns the result.
std::unique_ptr<JivMfpBaseResult> makeResult(const QString& kind, const QString& json)
{
    if (kind == "scanStart")
        return std::make_unique<JivMfpScanStartResult>(json);
    if (kind == "scanState")
        return std::make_unique<JivMfpScanQueryStateResult>(json);
    if (kind == "getFile")
        return std::make_unique<JivMfpGetFileResult>(json);
    if (kind == "printStart")
        return std::make_unique<JivMfpPrintStartResult>(json);
    if (kind == "copyStart")
        return std::make_unique<JivMfpCopyStartResult>(json);
    if (kind == "config")
        return std::make_unique<JivMfpGetConfigResult>(json);
    if (kind == "state")
        return std::make_unique<JivMfpGetDeviceStateResult>(json);
    // Reached for "base" and for any other name not listed above; the text is ignored.
    return std::make_unique<JivMfpBaseResult>();
}

// Sets the scan parameters to distinct values and returns the JSON expected for them, so that
// input and expectation stay side by side. Numbers are eleven times the field's position:
// Resolution is fifth, so 55. A new field needs both an assignment and a key in the text.
QByteArray fillScan(JivMfpScanStartParam& p)
{
    p.ClientVersion = QStringLiteral("ClientVersion-1");
    p.ColorMode = QStringLiteral("ColorMode-2");
    p.OriginalSource = QStringLiteral("OriginalSource-3");
    p.OriginalSize = QStringLiteral("OriginalSize-4");
    p.Resolution = 55;
    p.ExposureMode = QStringLiteral("ExposureMode-6");
    p.ExposureLevel = 77;
    p.DuplexMode = QStringLiteral("DuplexMode-8");
    p.DuplexDir = QStringLiteral("DuplexDir-9");
    p.Compression = QStringLiteral("Compression-10");
    p.CompressionRatio = QStringLiteral("CompressionRatio-11");
    p.Rotation = QStringLiteral("Rotation-12");
    p.FileFormat = QStringLiteral("FileFormat-13");
    // Assigned before SpecialMode but written after it. The last few fields are also written in
    // another order than assigned, so take the order from the text below.
    p.PdfPassword = QStringLiteral("PdfPassword-14");
    p.SpecialMode = QStringLiteral("SpecialMode-15");
    p.PagesPerFile = 176;
    p.NextScanDialog = true;
    p.FileName = QStringLiteral("FileName-18");
    p.Impermeability = false;
    p.OriginalMedium = QStringLiteral("OriginalMedium-20");
    return QByteArray("{"
                      "\"ClientVersion\":\"ClientVersion-1\","
                      "\"ColorMode\":\"ColorMode-2\","
                      "\"OriginalSource\":\"OriginalSource-3\","
                      "\"OriginalSize\":\"OriginalSize-4\","
                      "\"Resolution\":55,"
                      "\"ExposureMode\":\"ExposureMode-6\","
                      "\"ExposureLevel\":77,"
                      "\"DuplexMode\":\"DuplexMode-8\","
                      "\"DuplexDir\":\"DuplexDir-9\","
                      "\"Compression\":\"Compression-10\","
                      "\"CompressionRatio\":\"CompressionRatio-11\","
                      "\"Rotation\":\"Rotation-12\","
                      "\"FileFormat\":\"FileFormat-13\","
                      "\"SpecialMode\":\"SpecialMode-15\","
                      "\"PdfPassword\":\"PdfPassword-14\","
                      "\"FileName\":\"FileName-18\","
                      "\"Impermeability\":false,"
                      "\"NextScanDialog\":true,"
                      "\"PagesPerFile\":176,"
                      "\"OriginalMedium\":\"OriginalMedium-20\"}");
}

// Like fillScan, but here the written order is the same as the order of the assignments. The
// neighbouring flags OffSet and FitToPage get opposite values, so mixing them up changes the text.
QByteArray fillPrint(JivMfpPrintStartParam& p)
{
    p.Copies = 11;
    p.ColorMode = QStringLiteral("ColorMode-2");
    p.PaperSize = QStringLiteral("PaperSize-3");
    p.SpecialMode = QStringLiteral("SpecialMode-4");
    p.Orientation = QStringLiteral("Orientation-5");
    p.OffSet = true;
    p.FitToPage = false;
    p.InputTray = QStringLiteral("InputTray-8");
    p.OutputTray = QStringLiteral("OutputTray-9");
    p.DuplexMode = QStringLiteral("DuplexMode-10");
    p.DuplexDir = QStringLiteral("DuplexDir-11");
    p.Collate = QStringLiteral("Collate-12");
    p.Gloss = true;
    p.FileName = QStringLiteral("FileName-14");
    p.FileFormate = QStringLiteral("FileFormate-15");
    p.HttpUrl = QStringLiteral("HttpUrl-16");
    p.XlsPrintTaget = QStringLiteral("XlsPrintTaget-17");
    p.Nup = QStringLiteral("Nup-18");
    p.NupOrder = QStringLiteral("NupOrder-19");
    return QByteArray("{"
                      "\"Copies\":11,"
                      "\"ColorMode\":\"ColorMode-2\","
                      "\"PaperSize\":\"PaperSize-3\","
                      "\"SpecialMode\":\"SpecialMode-4\","
                      "\"Orientation\":\"Orientation-5\","
                      "\"OffSet\":true,"
                      "\"FitToPage\":false,"
                      "\"InputTray\":\"InputTray-8\","
                      "\"OutputTray\":\"OutputTray-9\","
                      "\"DuplexMode\":\"DuplexMode-10\","
                      "\"DuplexDir\":\"DuplexDir-11\","
                      "\"Collate\":\"Collate-12\","
                      "\"Gloss\":true,"
                      "\"FileName\":\"FileName-14\","
                      "\"FileFormate\":\"FileFormate-15\","
                      "\"HttpUrl\":\"HttpUrl-16\","
                      "\"XlsPrintTaget\":\"XlsPrintTaget-17\","
                      "\"Nup\":\"Nup-18\","
                      "\"NupOrder\":\"NupOrder-19\"}");
}

// Same scheme for the copy parameters, with positions running up to 64; CardShotX is number 36, so
// its value is 396. Assignments and expected keys follow the same order.
QByteArray fillCopy(JivMfpCopyStartParam& p)
{
    p.Copies = 11;
    p.ColorMode = QStringLiteral("ColorMode-2");
    p.CopyRatio = 33;
    p.OriginalSource = QStringLiteral("OriginalSource-4");
    p.OriginalSize = QStringLiteral("OriginalSize-5");
    p.ManualSizeX = 66;
    p.ManualSizeY = 77;
    p.InputTray = QStringLiteral("InputTray-8");
    p.ExposureMode = QStringLiteral("ExposureMode-9");
    p.ExposureAccent = QStringLiteral("ExposureAccent-10");
    p.ExposureLevel = 121;
    p.FeederResolution = QStringLiteral("FeederResolution-12");
    p.PlatenResolution = QStringLiteral("PlatenResolution-13");
    p.DuplexMode = QStringLiteral("DuplexMode-14");
    p.DuplexOriginalDir = QStringLiteral("DuplexOriginalDir-15");
    p.DuplexPaperDir = QStringLiteral("DuplexPaperDir-16");
    p.Collate = QStringLiteral("Collate-17");
    // The copy request spells this key "Offset" while the print request has "OffSet". The texts
    // are compared byte for byte, so the two spellings cannot be unified without changing a
    // request.
    p.Offset = true;
    p.OutputTray = QStringLiteral("OutputTray-19");
    p.SpecialMode = QStringLiteral("SpecialMode-20");
    p.MultiShotMode = QStringLiteral("MultiShotMode-21");
    p.MultiShotOrder = QStringLiteral("MultiShotOrder-22");
    p.MultiShotBorder = QStringLiteral("MultiShotBorder-23");
    p.EraseMode = QStringLiteral("EraseMode-24");
    // The four erase sides alternate between false and true, so exchanging two neighbours would
    // change the expected text.
    p.EraseSideTop = false;
    p.EraseSideLeft = true;
    p.EraseSideBottom = false;
    p.EraseSideRight = true;
    p.EraseEdge = 319;
    p.EraseCenter = 330;
    p.EraseSide = 341;
    p.EraseDuplexMode = QStringLiteral("EraseDuplexMode-32");
    p.EnlargementMode = QStringLiteral("EnlargementMode-33");
    p.EnlargementBorder = false;
    p.PhotoRepeatType = QStringLiteral("PhotoRepeatType-35");
    p.CardShotX = 396;
    p.CardShotY = 407;
    p.CardShotFitPage = true;
    p.MixedSizeOriginal = QStringLiteral("MixedSizeOriginal-39");
    p.StampOriginalOrientation = 440;
    p.StampDuplexDir = QStringLiteral("StampDuplexDir-41");
    p.StampStartNumber = 462;
    p.StampDigitNumber = 473;
    p.StampPrefix = QStringLiteral("StampPrefix-44");
    p.StampSuffix = QStringLiteral("StampSuffix-45");
    p.Stamp1Type = QStringLiteral("Stamp1Type-46");
    p.Stamp1TargetPage = QStringLiteral("Stamp1TargetPage-47");
    p.Stamp1Text = QStringLiteral("Stamp1Text-48");
    p.Stamp2Type = QStringLiteral("Stamp2Type-49");
    p.Stamp2TargetPage = QStringLiteral("Stamp2TargetPage-50");
    p.Stamp2Text = QStringLiteral("Stamp2Text-51");
    p.Stamp3Type = QStringLiteral("Stamp3Type-52");
    p.Stamp3TargetPage = QStringLiteral("Stamp3TargetPage-53");
    p.Stamp3Text = QStringLiteral("Stamp3Text-54");
    p.Stamp4Type = QStringLiteral("Stamp4Type-55");
    p.Stamp4TargetPage = QStringLiteral("Stamp4TargetPage-56");
    p.Stamp4Text = QStringLiteral("Stamp4Text-57");
    p.Stamp5Type = QStringLiteral("Stamp5Type-58");
    p.Stamp5TargetPage = QStringLiteral("Stamp5TargetPage-59");
    p.Stamp5Text = QStringLiteral("Stamp5Text-60");
    p.Stamp6Type = QStringLiteral("Stamp6Type-61");
    p.Stamp6TargetPage = QStringLiteral("Stamp6TargetPage-62");
    p.Stamp6Text = QStringLiteral("Stamp6Text-63");
    p.TonerSave = QStringLiteral("TonerSave-64");
    return QByteArray("{"
                      "\"Copies\":11,"
                      "\"ColorMode\":\"ColorMode-2\","
                      "\"CopyRatio\":33,"
                      "\"OriginalSource\":\"OriginalSource-4\","
                      "\"OriginalSize\":\"OriginalSize-5\","
                      "\"ManualSizeX\":66,"
                      "\"ManualSizeY\":77,"
                      "\"InputTray\":\"InputTray-8\","
                      "\"ExposureMode\":\"ExposureMode-9\","
                      "\"ExposureAccent\":\"ExposureAccent-10\","
                      "\"ExposureLevel\":121,"
                      "\"FeederResolution\":\"FeederResolution-12\","
                      "\"PlatenResolution\":\"PlatenResolution-13\","
                      "\"DuplexMode\":\"DuplexMode-14\","
                      "\"DuplexOriginalDir\":\"DuplexOriginalDir-15\","
                      "\"DuplexPaperDir\":\"DuplexPaperDir-16\","
                      "\"Collate\":\"Collate-17\","
                      "\"Offset\":true,"
                      "\"OutputTray\":\"OutputTray-19\","
                      "\"SpecialMode\":\"SpecialMode-20\","
                      "\"MultiShotMode\":\"MultiShotMode-21\","
                      "\"MultiShotOrder\":\"MultiShotOrder-22\","
                      "\"MultiShotBorder\":\"MultiShotBorder-23\","
                      "\"EraseMode\":\"EraseMode-24\","
                      "\"EraseSideTop\":false,"
                      "\"EraseSideLeft\":true,"
                      "\"EraseSideBottom\":false,"
                      "\"EraseSideRight\":true,"
                      "\"EraseEdge\":319,"
                      "\"EraseCenter\":330,"
                      "\"EraseSide\":341,"
                      "\"EraseDuplexMode\":\"EraseDuplexMode-32\","
                      "\"EnlargementMode\":\"EnlargementMode-33\","
                      "\"EnlargementBorder\":false,"
                      "\"PhotoRepeatType\":\"PhotoRepeatType-35\","
                      "\"CardShotX\":396,"
                      "\"CardShotY\":407,"
                      "\"CardShotFitPage\":true,"
                      "\"MixedSizeOriginal\":\"MixedSizeOriginal-39\","
                      "\"StampOriginalOrientation\":440,"
                      "\"StampDuplexDir\":\"StampDuplexDir-41\","
                      "\"StampStartNumber\":462,"
                      "\"StampDigitNumber\":473,"
                      "\"StampPrefix\":\"StampPrefix-44\","
                      "\"StampSuffix\":\"StampSuffix-45\","
                      "\"Stamp1Type\":\"Stamp1Type-46\","
                      "\"Stamp1TargetPage\":\"Stamp1TargetPage-47\","
                      "\"Stamp1Text\":\"Stamp1Text-48\","
                      "\"Stamp2Type\":\"Stamp2Type-49\","
                      "\"Stamp2TargetPage\":\"Stamp2TargetPage-50\","
                      "\"Stamp2Text\":\"Stamp2Text-51\","
                      "\"Stamp3Type\":\"Stamp3Type-52\","
                      "\"Stamp3TargetPage\":\"Stamp3TargetPage-53\","
                      "\"Stamp3Text\":\"Stamp3Text-54\","
                      "\"Stamp4Type\":\"Stamp4Type-55\","
                      "\"Stamp4TargetPage\":\"Stamp4TargetPage-56\","
                      "\"Stamp4Text\":\"Stamp4Text-57\","
                      "\"Stamp5Type\":\"Stamp5Type-58\","
                      "\"Stamp5TargetPage\":\"Stamp5TargetPage-59\","
                      "\"Stamp5Text\":\"Stamp5Text-60\","
                      "\"Stamp6Type\":\"Stamp6Type-61\","
                      "\"Stamp6TargetPage\":\"Stamp6TargetPage-62\","
                      "\"Stamp6Text\":\"Stamp6Text-63\","
                      "\"TonerSave\":\"TonerSave-64\"}");
}

} // namespace

// Checks the records alone, without a device or a client. Most tests are table driven: a function
// ending in _data fills the rows and its partner runs once for each. No state is kept between
// tests, so their order does not matter.
class TestJivMfpRecords : public QObject
{
    Q_OBJECT

private slots:
    void resultJson_data();
    void resultJson();
    void readingRules_data();
    void readingRules();
    void unparsableKeepsInitialValues_data();
    void unparsableKeepsInitialValues();
    void unsignedCounts();
    void escapesAndUtf8();
    void paramJson_data();
    void paramJson();
    void smallParamReaders();
    void scanLogJsonHidesPassword();
};

// Gives the exact output of each result type for "{}" and for a filled object, and for the two
// types whose parse defaults differ from their initial values also for an empty text.
void TestJivMfpRecords::resultJson_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QByteArray>("expected");

    // The base record takes no input, so this row pins the initial values that the other rows
    // build on.
    QTest::newRow("base default") << "base" << QString() << withBase("");

    const QByteArray scanStartDefaults = withBase(",\"TaskType\":0,\"TaskId\":\"\",\"FileName\":\"\",\"PagesPerFile\":0");
    const QByteArray scanStateDefaults = withBase(
        ",\"State\":\"\",\"TaskId\":\"\",\"PageCount\":0,\"OriginalSource\":\"\",\"FileCreationStatus\":\"\"");
    const QByteArray getFileDefaults = withBase(",\"FileName\":\"\",\"FileCount\":0,\"FileSize\":0,\"PartId\":0");
    // %1 stands for the TraySelect value, the one configuration field that depends on whether an
    // object was parsed.
    const QByteArray configText = withBase(",\"DeviceName\":\"\",\"ServerVersion\":\"\",\"MfpModelType\":\"\","
                                           "\"SystemDt\":\"\",\"OsaVersion\":\"\",\"SeialNumber\":\"\","
                                           "\"LocalIp\":\"\",\"ModuleIp\":\"\",\"ServicePhone\":\"\","
                                           "\"ServiceAddr\":\"\",\"ServiceUrl\":\"\",\"TraySelect\":%1");
    QTest::newRow("scanStart {}") << "scanStart" << "{}" << scanStartDefaults;
    QTest::newRow("scanState {}") << "scanState" << "{}" << scanStateDefaults;
    QTest::newRow("getFile {}") << "getFile" << "{}" << getFileDefaults;
    QTest::newRow("printStart {}") << "printStart" << "{}" << withBase(",\"TaskId\":\"\"");
    QTest::newRow("copyStart {}") << "copyStart" << "{}" << withBase(",\"TaskType\":0,\"TaskId\":\"\"");
    // An object without the key gives the default 1. The text is copied first because replace()
    // changes the array it is called on.
    QTest::newRow("config {}") << "config" << "{}" << QByteArray(configText).replace("%1", "1");
    QTest::newRow("state {}") << "state" << "{}" << QByteArray(kStateDefaults);
    // An empty text is not an object, so no defaults are applied and TraySelect keeps its initial
    // 0.
    QTest::newRow("config empty text") << "config" << "" << QByteArray(configText).replace("%1", "0");
    QTest::newRow("state empty text") << "state" << "" << stateInitial();

    // The keys come in reverse order and with an unknown one that holds an array. The unknown key
    // is dropped and the output returns to the fixed order.
    QTest::newRow("scanStart filled")
        << "scanStart"
        << R"({"PagesPerFile":3,"Unknown":[1,2],"FileName":"a.pdf","TaskId":"T9","TaskType":2,
              "ErrorDetails":"none","Description":"ok","ErrorCode":0})"
        << QByteArray(R"({"ErrorCode":0,"Description":"ok","ErrorDetails":"none","TaskType":2,"TaskId":"T9",)"
                      R"("FileName":"a.pdf","PagesPerFile":3})");
    // The Description and ErrorDetails keys are missing and come out as empty strings, so the
    // output has the full set of keys whatever was read.
    QTest::newRow("scanState filled")
        << "scanState"
        << R"({"FileCreationStatus":"done","OriginalSource":"adf","PageCount":4,"TaskId":"T1","State":"SCANNED",
              "ErrorCode":5})"
        << QByteArray(R"({"ErrorCode":5,"Description":"","ErrorDetails":"","State":"SCANNED","TaskId":"T1",)"
                      R"("PageCount":4,"OriginalSource":"adf","FileCreationStatus":"done"})");
    // The FileSize in the input is not read, so 999 comes out as 0. FileCount keeps its -1 on the
    // way through, although the field is unsigned; unsignedCounts shows how.
    QTest::newRow("getFile filled")
        << "getFile" << R"({"FileSize":999,"PartId":3,"FileCount":-1,"FileName":"f.jpg","ErrorCode":0})"
        << QByteArray(R"({"ErrorCode":0,"Description":"","ErrorDetails":"","FileName":"f.jpg","FileCount":-1,)"
                      R"("FileSize":0,"PartId":3})");
    QTest::newRow("printStart filled") << "printStart" << R"({"TaskId":"P1","ErrorCode":3,"Description":"busy"})"
                                       << QByteArray(R"({"ErrorCode":3,"Description":"busy","ErrorDetails":"",)"
                                                     R"("TaskId":"P1"})");
    QTest::newRow("copyStart filled") << "copyStart" << R"({"TaskId":"C1","TaskType":2})"
                                      << QByteArray(R"({"ErrorCode":0,"Description":"","ErrorDetails":"",)"
                                                    R"("TaskType":2,"TaskId":"C1"})");
    // TraySelect 0 is a value that was present, so it must win over the default 1.
    QTest::newRow("config filled")
        << "config"
        << R"({"DeviceName":"dn","ServerVersion":"sv","OsaVersion":"ov","SeialNumber":"sn","MfpModelType":"mt",
              "SystemDt":"dt","LocalIp":"li","ModuleIp":"mi","ServicePhone":"sp","ServiceAddr":"sa",
              "ServiceUrl":"su","TraySelect":0,"ErrorCode":0})"
        << QByteArray(R"({"ErrorCode":0,"Description":"","ErrorDetails":"","DeviceName":"dn","ServerVersion":"sv",)"
                      R"("MfpModelType":"mt","SystemDt":"dt","OsaVersion":"ov","SeialNumber":"sn","LocalIp":"li",)"
                      R"("ModuleIp":"mi","ServicePhone":"sp","ServiceAddr":"sa","ServiceUrl":"su","TraySelect":0})");
    QTest::newRow("state filled") << "state" << QString::fromUtf8(kStateFilledIn) << QByteArray(kStateFilledOut);
}

// Compares the text as bytes and not as parsed JSON, so key order, spacing and number format are
// part of the check.
void TestJivMfpRecords::resultJson()
{
    QFETCH(QString, kind);
    QFETCH(QString, input);
    QFETCH(QByteArray, expected);
    const auto record = makeResult(kind, input);
    QCOMPARE(record->toJson().toUtf8(), expected);
}

// One rule per row for reading a field. In short, a value of the wrong type is treated as if the
// key were absent: the search goes on to a later key of the same name, and the default applies if
// there is none.
void TestJivMfpRecords::readingRules_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("expected");

    // ErrorCode stands in for the integer fields. Its default is 0, so the rows that must be
    // accepted use other numbers.
    const QString ec = "ErrorCode";
    QTest::newRow("int: digits in a string") << "scanStart" << R"({"ErrorCode":"12"})" << ec << QJsonValue(0);
    // Equal to a whole number but not written as one. This row and the exponent row mean that the
    // spelling counts: a reader that goes through a double first would accept 5.0 as 5 and 1e2 as
    // 100.
    QTest::newRow("int: 5.0") << "scanStart" << R"({"ErrorCode":5.0})" << ec << QJsonValue(0);
    QTest::newRow("int: 5.5") << "scanStart" << R"({"ErrorCode":5.5})" << ec << QJsonValue(0);
    QTest::newRow("int: exponent") << "scanStart" << R"({"ErrorCode":1e2})" << ec << QJsonValue(0);
    QTest::newRow("int: -3") << "scanStart" << R"({"ErrorCode":-3})" << ec << QJsonValue(-3);
    // This row and the next are the two ends of the signed 32-bit range, and both must still be
    // accepted.
    QTest::newRow("int: max") << "scanStart" << R"({"ErrorCode":2147483647})" << ec << QJsonValue(2147483647);
    // The expected value is worked out as a double, since 2147483648 without its sign does not fit
    // an int.
    QTest::newRow("int: min") << "scanStart" << R"({"ErrorCode":-2147483648})" << ec
                              << QJsonValue(-2147483647.0 - 1);
    // One above the largest value. It is dropped and gives 0; it is neither clamped nor wrapped to
    // a negative number.
    QTest::newRow("int: above range") << "scanStart" << R"({"ErrorCode":2147483648})" << ec << QJsonValue(0);
    QTest::newRow("int: below range") << "scanStart" << R"({"ErrorCode":-2147483649})" << ec << QJsonValue(0);
    QTest::newRow("int: true") << "scanStart" << R"({"ErrorCode":true})" << ec << QJsonValue(0);
    QTest::newRow("int: null") << "scanStart" << R"({"ErrorCode":null})" << ec << QJsonValue(0);
    // The text "7" is not usable as a number, so the reader moves on to the second key and takes
    // 8.
    QTest::newRow("int: first usable of two") << "scanStart" << R"({"ErrorCode":"7","ErrorCode":8})" << ec
                                              << QJsonValue(8);
    // Fields are looked up at the top level of the object, so a device that wraps its answer in
    // another object is not understood.
    QTest::newRow("int: nested key ignored") << "scanStart" << R"({"Data":{"ErrorCode":5}})" << ec << QJsonValue(0);
    QTest::newRow("int: key case matters") << "scanStart" << R"({"errorcode":5})" << ec << QJsonValue(0);
    // Zero differs from the default 1 here, so this row tells a value that was read from one that
    // was filled in.
    QTest::newRow("config TraySelect 0") << "config" << R"({"TraySelect":0})" << "TraySelect" << QJsonValue(0);
    QTest::newRow("config TraySelect as text") << "config" << R"({"TraySelect":"2"})" << "TraySelect"
                                               << QJsonValue(1);
    // TraySelect 1 proves that the object was parsed in spite of the white space; a failed parse
    // would leave 0.
    QTest::newRow("config white space around {}") << "config" << " {}\r\n" << "TraySelect" << QJsonValue(1);
    // The value of "x" is 60000 objects deep and properly closed, with the wanted key after it. A
    // reader that recurses for each level could run out of stack, and one with a depth limit would
    // miss the key. The 2 differs from both the default 1 and the initial 0.
    QTest::newRow("config beside deep nesting")
        << "config"
        << QString(R"({"x":)") + QString(R"({"a":)").repeated(60000) + "[]" + QString(60000, QLatin1Char('}'))
               + R"(,"TraySelect":2})"
        << "TraySelect" << QJsonValue(2);

    QTest::newRow("text: number then string") << "scanStart" << R"({"TaskId":5,"TaskId":"T2"})" << "TaskId"
                                              << QJsonValue("T2");
    // Of two usable values the first one counts, so the order in which a device repeats a key
    // matters.
    QTest::newRow("text: first of two strings") << "scanStart" << R"({"TaskId":"A","TaskId":"B"})" << "TaskId"
                                                << QJsonValue("A");
    // An empty string is replaced by the default word, so after a parse this field is not empty.
    QTest::newRow("text: empty, then default") << "state" << R"({"PlatenSource":""})" << "PlatenSource"
                                               << QJsonValue("unknown");
    // The empty string is still a string, so it ends the search and the later "copy" is not looked
    // at. The default is applied afterwards. Skipping to a later key happens for a wrong type, as
    // in the number then string row.
    QTest::newRow("text: first string empty, default") << "state" << R"({"CurrentMode":"","CurrentMode":"copy"})"
                                                       << "CurrentMode" << QJsonValue("unknown");
    QTest::newRow("text: empty, empty default") << "state" << R"({"FeederSource":""})" << "FeederSource"
                                                << QJsonValue("");
    QTest::newRow("text: array value") << "state" << R"({"SpecialMode":["a"]})" << "SpecialMode"
                                       << QJsonValue("none");
    QTest::newRow("text: Chinese") << "scanState" << QString::fromUtf8(R"({"State":"扫描中"})") << "State"
                                   << QJsonValue(QString::fromUtf8("扫描中"));

    // IsFtpDirOk suits these rows because its default is true: a result of false can then come
    // just from a real JSON false.
    QTest::newRow("flag: string 'false'") << "state" << R"({"IsFtpDirOk":"false"})" << "IsFtpDirOk"
                                          << QJsonValue(true);
    QTest::newRow("flag: false") << "state" << R"({"IsFtpDirOk":false})" << "IsFtpDirOk" << QJsonValue(false);
    // Numbers are not turned into flags, so 0 leaves the default true.
    QTest::newRow("flag: 0") << "state" << R"({"IsFtpDirOk":0})" << "IsFtpDirOk" << QJsonValue(true);
    // The 1 is passed over and the true behind it is taken; IsLock is false by default, so the
    // result must come from the second key.
    QTest::newRow("flag: number then true") << "state" << R"({"IsLock":1,"IsLock":true})" << "IsLock"
                                            << QJsonValue(true);
}

// Looks at the field through the written JSON, so a single body can check any field of any kind by
// its key. The price is that reading and writing are tested together; the exact text is covered by
// resultJson.
void TestJivMfpRecords::readingRules()
{
    QFETCH(QString, kind);
    QFETCH(QString, input);
    QFETCH(QString, key);
    QFETCH(QJsonValue, expected);
    const auto record = makeResult(kind, input);
    const QJsonObject written = QJsonDocument::fromJson(record->toJson().toUtf8()).object();
    // Checked first so that a misspelled key in a row is reported by name, and not as a puzzling
    // mismatch with an undefined value.
    QVERIFY2(written.contains(key), qPrintable(key));
    QCOMPARE(written.value(key), expected);
}

// Inputs that are no single complete JSON object. Several hold readable values such as 5 and 3 to
// catch a reader that stores fields before it has seen the end of the text.
void TestJivMfpRecords::unparsableKeepsInitialValues_data()
{
    QTest::addColumn<QString>("input");
    QTest::newRow("blank") << " \n ";
    QTest::newRow("not json") << "device busy";
    // Both fields are complete and just the closing brace is missing. Nothing may be taken over
    // from such a reply.
    QTest::newRow("cut off") << R"({"ErrorCode":5,"TraySelect":3)";
    QTest::newRow("trailing text") << R"({"ErrorCode":5,"TraySelect":3} x)";
    // Each half would be valid alone; together they are not one object, so neither is used.
    QTest::newRow("two objects") << R"({"ErrorCode":5}{"TraySelect":3})";
    QTest::newRow("single quotes") << R"({'ErrorCode':5})";
    // The object inside is valid, but the root is an array and the fields are not searched for in
    // it.
    QTest::newRow("array root") << R"([{"ErrorCode":5,"TraySelect":3}])";
    QTest::newRow("number root") << "5";
    QTest::newRow("string root") << R"("ErrorCode")";
    QTest::newRow("null root") << "null";
    // Opens 200000 levels and closes none. The parse has to fail in an orderly way and not exhaust
    // the stack.
    QTest::newRow("deep arrays") << QString(200000, QLatin1Char('['));
    // 60000 objects are opened and 59999 closed, so the error shows up at the very end of the
    // text.
    QTest::newRow("deep objects, one brace short")
        << QString(R"({"a":)").repeated(60000) + "1" + QString(59999, QLatin1Char('}'));
}

// Runs each input through all parsing result types and compares with a record built from an empty
// text, which is the state before any default is applied.
void TestJivMfpRecords::unparsableKeepsInitialValues()
{
    QFETCH(QString, input);
    for (const QString& kind : kKinds) {
        const auto record = makeResult(kind, input);
        QCOMPARE(record->toJson(), makeResult(kind, QString())->toJson());
        // The comparison above would also hold if both records were wrong in the same way, so the
        // initial value is checked on its own too.
        QCOMPARE(record->ErrorCode, 0);
    }
    // 0 and not 1: the default for a missing key belongs to a successful parse. Code that reads
    // this field can thus see 0 after an unreadable reply.
    QCOMPARE(JivMfpGetConfigResult(input).TraySelect, 0);
    const JivMfpGetDeviceStateResult state(input);
    QCOMPARE(state.PlatenSource, QString());
    // The exception among the state defaults: it is true before anything is read, so a failed
    // parse does not report a problem with the directory.
    QCOMPARE(state.IsFtpDirOk, true);
}

// The counts are unsigned 64-bit fields, but their JSON form is a signed 32-bit number. This pins
// what happens to values that do not fit both.
void TestJivMfpRecords::unsignedCounts()
{
    JivMfpGetFileResult r(R"({"FileCount":-1,"PartId":-2,"FileSize":5})");
    // -1 is read as a signed 32-bit number and kept as its unsigned 32-bit pattern: 4294967296 - 1
    // = 4294967295. In the same way -2 becomes 4294967294. It is not widened to the full 64 bits.
    QCOMPARE(r.FileCount, quint64(4294967295u));
    QCOMPARE(r.PartId, quint64(4294967294u));
    // FileSize is not taken from the text, so the 5 is ignored.
    QCOMPARE(r.FileSize, quint64(0));
    // Writing turns the patterns back into signed numbers, so the values that came in as -1 and -2
    // go out unchanged.
    QVERIFY(r.toJson().contains("\"FileCount\":-1,\"FileSize\":0,\"PartId\":-2}"));

    // out of the signed range: absent
    QCOMPARE(JivMfpGetFileResult("{\"FileCount\":4294967295}").FileCount, quint64(0));

    // only the low 32 bits are written
    r.FileSize = (quint64(1) << 32) + 5;
    r.FileCount = 4294967295u;
    QVERIFY(r.toJson().contains("\"FileCount\":-1,\"FileSize\":5,"));

    // a copy is a whole, independent record
    JivMfpGetFileResult copy = r;
    copy.FileName = "other";
    // The copy has the full 64-bit value and not the shortened one from the text, and naming the
    // copy's file left the original's name empty.
    QCOMPARE(copy.FileSize, r.FileSize);
    QVERIFY(r.FileName.isEmpty());
}

// Checks which characters are escaped when writing and that reading undoes it.
void TestJivMfpRecords::escapesAndUtf8()
{
    JivMfpBaseResult r;
    r.Description = QStringLiteral("a\"b\\c\nd\x01");
    r.ErrorDetails = QString::fromUtf8("设备忙");
    const QByteArray expected = QByteArray(R"({"ErrorCode":0,"Description":"a\"b\\c\nd\u0001","ErrorDetails":")")
                                + QString::fromUtf8("设备忙").toUtf8() + "\"}";
    QCOMPARE(r.toJson().toUtf8(), expected);

    // Reads the text back through a record that accepts JSON; the base fields are the same in it,
    // so the original strings must return.
    const JivMfpCopyStartResult back(r.toJson());
    QCOMPARE(back.Description, r.Description);
    QCOMPARE(back.ErrorDetails, r.ErrorDetails);
}

// Each row stores the finished text, so a record can be changed and used again for a later row
// without touching the earlier ones.
void TestJivMfpRecords::paramJson_data()
{
    QTest::addColumn<QByteArray>("produced");
    QTest::addColumn<QByteArray>("expected");

    JivMfpTaskParam task("{}");
    task.TaskId = "T1";
    // An unset FileName is still written as an empty string. The device tests expect this same
    // form for cancel, copy and poll requests.
    QTest::newRow("task id, no file") << task.toJson().toUtf8() << QByteArray(R"({"TaskId":"T1","FileName":""})");
    task.TaskId = "a\"b\nc";
    task.FileName = QString::fromUtf8("文件.pdf");
    QTest::newRow("task escapes")
        << task.toJson().toUtf8()
        << (QByteArray(R"({"TaskId":"a\"b\nc","FileName":")") + QString::fromUtf8("文件.pdf").toUtf8() + "\"}");

    JivMfpGetFileParam file("{}");
    file.FileName = "scan_1.jpg";
    QTest::newRow("get file") << file.toJson().toUtf8() << QByteArray(R"({"FileName":"scan_1.jpg"})");

    // Built from "{}", so CheckMachineState has its default true; smallParamReaders shows that an
    // empty text gives false.
    JivMfpGetStateParam state("{}");
    QTest::newRow("state from {}") << state.toJson().toUtf8()
                                   << QByteArray(R"({"Keywords":"","CheckMachineState":true})");
    state.Keywords = "all";
    state.CheckMachineState = false;
    QTest::newRow("state all, no check") << state.toJson().toUtf8()
                                         << QByteArray(R"({"Keywords":"all","CheckMachineState":false})");

    JivMfpGetConfigParam config("{}");
    // Assigned in the opposite order to the one written, to show that the output order belongs to
    // the record. configRequestOnTheWire expects the same text in its frame.
    config.ClientVersion = "host@kyv_V6.1.61";
    config.Keywords = "GetConfig";
    QTest::newRow("config keywords first")
        << config.toJson().toUtf8() << QByteArray(R"({"Keywords":"GetConfig","ClientVersion":"host@kyv_V6.1.61"})");

    // A scan request built without any text has no default words: texts are empty, numbers 0 and
    // flags false, and all keys are still written.
    QTest::newRow("scan empty")
        << JivMfpScanStartParam().toJson().toUtf8()
        << QByteArray(R"({"ClientVersion":"","ColorMode":"","OriginalSource":"","OriginalSize":"","Resolution":0,)"
                      R"("ExposureMode":"","ExposureLevel":0,"DuplexMode":"","DuplexDir":"","Compression":"",)"
                      R"("CompressionRatio":"","Rotation":"","FileFormat":"","SpecialMode":"","PdfPassword":"",)"
                      R"("FileName":"","Impermeability":false,"NextScanDialog":false,"PagesPerFile":0,)"
                      R"("OriginalMedium":""})");
    JivMfpScanStartParam scan;
    // Filled in a statement of its own, because the row below calls toJson() before it uses the
    // expected text; calling fillScan there could come too late.
    const QByteArray scanExpected = fillScan(scan);
    QTest::newRow("scan filled") << scan.toJson().toUtf8() << scanExpected;
    JivMfpPrintStartParam print;
    const QByteArray printExpected = fillPrint(print);
    QTest::newRow("print filled") << print.toJson().toUtf8() << printExpected;
    JivMfpCopyStartParam copy;
    const QByteArray copyExpected = fillCopy(copy);
    QTest::newRow("copy filled") << copy.toJson().toUtf8() << copyExpected;
}

// Compares bytes, since the requests are sent as exactly this text and a different key order would
// change them.
void TestJivMfpRecords::paramJson()
{
    QFETCH(QByteArray, produced);
    QFETCH(QByteArray, expected);
    QCOMPARE(produced, expected);
}

// The request records read JSON too, by the same rules as the results: wrong types count as
// missing, and defaults need a parsed object.
void TestJivMfpRecords::smallParamReaders()
{
    QCOMPARE(JivMfpGetStateParam("{}").CheckMachineState, true);
    // Nothing was parsed, so the flag keeps its initial false and does not get the default true of
    // the line above.
    QCOMPARE(JivMfpGetStateParam("").CheckMachineState, false);
    // The text "false" is not a JSON flag, so it is passed over and the default true applies.
    QCOMPARE(JivMfpGetStateParam("{\"CheckMachineState\":\"false\"}").CheckMachineState, true);
    QCOMPARE(JivMfpGetStateParam("{\"CheckMachineState\":false,\"Keywords\":\"all\"}").Keywords, QString("all"));

    const JivMfpTaskParam task(R"({"TaskId":"x","FileName":5})");
    QCOMPARE(task.TaskId, QString("x"));
    // The number 5 is not accepted as a text, and it does not spoil the TaskId read beside it.
    QCOMPARE(task.FileName, QString());
    const JivMfpTaskParam blank("{}");
    QVERIFY(blank.TaskId.isEmpty() && blank.FileName.isEmpty());

    const JivMfpGetConfigParam config(R"({"ClientVersion":"v","Keywords":"k"})");
    QCOMPARE(config.ClientVersion, QString("v"));
    QCOMPARE(config.Keywords, QString("k"));
    // An array as the root is no object, so the field stays empty.
    QCOMPARE(JivMfpGetFileParam("[]").FileName, QString());
}

// The log form of a scan request must match the one that is sent except for the password.
void TestJivMfpRecords::scanLogJsonHidesPassword()
{
    JivMfpScanStartParam scan;
    fillScan(scan);
    // The quote inside is deliberate: in JSON it becomes \", and a mask that stopped at the first
    // quote character would leave the rest of the password in the log.
    scan.PdfPassword = "s3\"cret";
    const QString wire = scan.toJson();
    const QString log = scan.toLogJson();
    QVERIFY(wire.contains("\"PdfPassword\":\"s3\\\"cret\""));
    QVERIFY(!log.contains("s3"));
    // Full equality with the masked request: the other fields stay readable and nothing of the
    // password is left over. The mask here is six stars for a seven-character password, so it does
    // not follow its length. The copy is needed because replace() changes the string in place.
    QCOMPARE(log, QString(wire).replace("\"s3\\\"cret\"", "\"******\""));

    // With no password there is nothing to hide, and the log then shows that the field was empty.
    scan.PdfPassword.clear();
    QCOMPARE(scan.toLogJson(), scan.toJson());
}

// No application object is created, since the records need no event loop. The moc file below is
// required because the test class is defined in this source file.
QTEST_APPLESS_MAIN(TestJivMfpRecords)
#include "tst_jivmfprecords.moc"
