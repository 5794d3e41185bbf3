/*
 * Turns the request records into the JSON text of a request, and reads the four small ones (task,
 * file, state, configuration) back from such text. Each toJson hands its members one by one to an
 * ObjectWriter, so the order of the calls is the order of the keys. The reading constructors look
 * keys up by name and leave the members at their initial values when the reader is not ok. The
 * scan start has a second form for logs, made by the same code as the one that is sent.
 */
#include "jivmfpparam.h"

#include "jivjsonio.h"

namespace {
// A fixed length, so a logged record does not show how long the password is.
const char kHiddenSecret[] = "******";
}

// Carries PdfPassword in clear text, so this result must not reach a log.
QString JivMfpScanStartParam::toJson() const { return write(false); }

QString JivMfpScanStartParam::toLogJson() const { return write(true); }

// One list of fields serves both forms, so a field added here appears in the sent text and in the
// log alike. The order differs from the member order in the class: SpecialMode goes before
// PdfPassword, for example, and PagesPerFile after NextScanDialog. Tail is left out on purpose.
QString JivMfpScanStartParam::write(bool hidePassword) const
{
    jivjson::ObjectWriter w;
    w.text("ClientVersion", ClientVersion);
    w.text("ColorMode", ColorMode);
    w.text("OriginalSource", OriginalSource);
    w.text("OriginalSize", OriginalSize);
    w.integer("Resolution", Resolution);
    w.text("ExposureMode", ExposureMode);
    w.integer("ExposureLevel", ExposureLevel);
    w.text("DuplexMode", DuplexMode);
    w.text("DuplexDir", DuplexDir);
    w.text("Compression", Compression);
    w.text("CompressionRatio", CompressionRatio);
    w.text("Rotation", Rotation);
    w.text("FileFormat", FileFormat);
    w.text("SpecialMode", SpecialMode);
    // An empty password stays empty in the log, which shows whether one was set: "abc" is logged
    // as six asterisks, no password as an empty text.
    w.text("PdfPassword",
           hidePassword && !PdfPassword.isEmpty() ? QString::fromLatin1(kHiddenSecret) : PdfPassword);
    w.text("FileName", FileName);
    w.flag("Impermeability", Impermeability);
    w.flag("NextScanDialog", NextScanDialog);
    w.integer("PagesPerFile", PagesPerFile);
    w.text("OriginalMedium", OriginalMedium);
    return w.finish();
}

// The keys OffSet, FileFormate and XlsPrintTaget are spelled exactly as the reading constructor
// looks them up. A change on one side only would make that constructor fall back to its defaults.
QString JivMfpPrintStartParam::toJson() const
{
    jivjson::ObjectWriter w;
    w.integer("Copies", Copies);
    w.text("ColorMode", ColorMode);
    w.text("PaperSize", PaperSize);
    w.text("SpecialMode", SpecialMode);
    w.text("Orientation", Orientation);
    w.flag("OffSet", OffSet);
    w.flag("FitToPage", FitToPage);
    w.text("InputTray", InputTray);
    w.text("OutputTray", OutputTray);
    w.text("DuplexMode", DuplexMode);
    w.text("DuplexDir", DuplexDir);
    w.text("Collate", Collate);
    w.flag("Gloss", Gloss);
    w.text("FileName", FileName);
    w.text("FileFormate", FileFormate);
    w.text("HttpUrl", HttpUrl);
    w.text("XlsPrintTaget", XlsPrintTaget);
    w.text("Nup", Nup);
    w.text("NupOrder", NupOrder);
    return w.finish();
}

// This record has no constructor that reads JSON, so what the caller does not set goes out as 0,
// false or an empty text; Copies, for one, starts at 0.
QString JivMfpCopyStartParam::toJson() const
{
    jivjson::ObjectWriter w;
    w.integer("Copies", Copies);
    w.text("ColorMode", ColorMode);
    w.integer("CopyRatio", CopyRatio);
    w.text("OriginalSource", OriginalSource);
    w.text("OriginalSize", OriginalSize);
    w.integer("ManualSizeX", ManualSizeX);
    w.integer("ManualSizeY", ManualSizeY);
    w.text("InputTray", InputTray);
    w.text("ExposureMode", ExposureMode);
    w.text("ExposureAccent", ExposureAccent);
    w.integer("ExposureLevel", ExposureLevel);
    w.text("FeederResolution", FeederResolution);
    w.text("PlatenResolution", PlatenResolution);
    w.text("DuplexMode", DuplexMode);
    w.text("DuplexOriginalDir", DuplexOriginalDir);
    w.text("DuplexPaperDir", DuplexPaperDir);
    w.text("Collate", Collate);
    // Spelled Offset here but OffSet in the print start; JSON keys are case-sensitive, so the two
    // are not interchangeable.
    w.flag("Offset", Offset);
    w.text("OutputTray", OutputTray);
    w.text("SpecialMode", SpecialMode);
    w.text("MultiShotMode", MultiShotMode);
    w.text("MultiShotOrder", MultiShotOrder);
    w.text("MultiShotBorder", MultiShotBorder);
    w.text("EraseMode", EraseMode);
    w.flag("EraseSideTop", EraseSideTop);
    w.flag("EraseSideLeft", EraseSideLeft);
    w.flag("EraseSideBottom", EraseSideBottom);
    w.flag("EraseSideRight", EraseSideRight);
    w.integer("EraseEdge", EraseEdge);
    w.integer("EraseCenter", EraseCenter);
    w.integer("EraseSide", EraseSide);
    w.text("EraseDuplexMode", EraseDuplexMode);
    w.text("EnlargementMode", EnlargementMode);
    w.flag("EnlargementBorder", EnlargementBorder);
    w.text("PhotoRepeatType", PhotoRepeatType);
    w.integer("CardShotX", CardShotX);
    w.integer("CardShotY", CardShotY);
    w.flag("CardShotFitPage", CardShotFitPage);
    w.text("MixedSizeOriginal", MixedSizeOriginal);
    w.integer("StampOriginalOrientation", StampOriginalOrientation);
    w.text("StampDuplexDir", StampDuplexDir);
    w.integer("StampStartNumber", StampStartNumber);
    w.integer("StampDigitNumber", StampDigitNumber);
    w.text("StampPrefix", StampPrefix);
    w.text("StampSuffix", StampSuffix);
    // Six stamp slots follow, each as type, target page and text. A slot the caller leaves alone
    // is still written, with three empty texts.
    w.text("Stamp1Type", Stamp1Type);
    w.text("Stamp1TargetPage", Stamp1TargetPage);
    w.text("Stamp1Text", Stamp1Text);
    w.text("Stamp2Type", Stamp2Type);
    w.text("Stamp2TargetPage", Stamp2TargetPage);
    w.text("Stamp2Text", Stamp2Text);
    w.text("Stamp3Type", Stamp3Type);
    w.text("Stamp3TargetPage", Stamp3TargetPage);
    w.text("Stamp3Text", Stamp3Text);
    w.text("Stamp4Type", Stamp4Type);
    w.text("Stamp4TargetPage", Stamp4TargetPage);
    w.text("Stamp4Text", Stamp4Text);
    w.text("Stamp5Type", Stamp5Type);
    w.text("Stamp5TargetPage", Stamp5TargetPage);
    w.text("Stamp5Text", Stamp5Text);
    w.text("Stamp6Type", Stamp6Type);
    w.text("Stamp6TargetPage", Stamp6TargetPage);
    w.text("Stamp6Text", Stamp6Text);
    w.text("TonerSave", TonerSave);
    return w.finish();
}

// ---------------------------------------------------------------------------

JivMfpTaskParam::JivMfpTaskParam(const QString& json)
{
    const jivjson::Reader r(json);
    // No error is reported: after a failed read both members are empty, and the caller has to
    // check for that itself.
    if (!r.ok())
        return;
    TaskId = r.text("TaskId");
    FileName = r.text("FileName");
}

QString JivMfpTaskParam::toJson() const
{
    jivjson::ObjectWriter w;
    w.text("TaskId", TaskId);
    w.text("FileName", FileName);
    return w.finish();
}

JivMfpGetFileParam::JivMfpGetFileParam(const QString& json)
{
    const jivjson::Reader r(json);
    if (!r.ok())
        return;
    FileName = r.text("FileName");
}

QString JivMfpGetFileParam::toJson() const
{
    jivjson::ObjectWriter w;
    w.text("FileName", FileName);
    return w.finish();
}

JivMfpGetStateParam::JivMfpGetStateParam(const QString& json)
{
    const jivjson::Reader r(json);
    if (!r.ok())
        return;
    Keywords = r.text("Keywords");
    // Three outcomes: the value given in the text, true when the text is read but lacks the key,
    // and false when the reader is not ok, because the return above keeps the member's initial
    // value.
    CheckMachineState = r.flag("CheckMachineState", true);
}

QString JivMfpGetStateParam::toJson() const
{
    jivjson::ObjectWriter w;
    w.text("Keywords", Keywords);
    w.flag("CheckMachineState", CheckMachineState);
    return w.finish();
}

JivMfpGetConfigParam::JivMfpGetConfigParam(const QString& json)
{
    const jivjson::Reader r(json);
    if (!r.ok())
        return;
    ClientVersion = r.text("ClientVersion");
    Keywords = r.text("Keywords");
}

QString JivMfpGetConfigParam::toJson() const
{
    jivjson::ObjectWriter w;
    // Keywords goes first here, although the class and the constructor name ClientVersion first.
    // Only the writing order matters, since reading goes by key.
    w.text("Keywords", Keywords);
    w.text("ClientVersion", ClientVersion);
    return w.finish();
}
