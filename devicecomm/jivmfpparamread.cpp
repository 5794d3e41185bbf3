// Reading constructors of the scan-start and print-start records.

#include "jivmfpparam.h"
#include "jivutil.h"

#include <rapidjson/document.h>

namespace {
// Standard JSON, one document, nothing after it.
bool parseDocument(const QString& json, rapidjson::Document& doc)
{
    // Kept in a named variable because Parse reads through its pointer; the bytes must live until
    // the call returns. The document copies the strings it keeps, so it stays valid after this
    // function ends.
    const QByteArray utf8 = json.toUtf8();
    doc.Parse(utf8.constData(), size_t(utf8.size()));
    // An empty text is a parse error too. True says only that the syntax is valid; the type of the
    // root value is not tested here.
    return !doc.HasParseError();
}
} // namespace

JivMfpScanStartParam::JivMfpScanStartParam(const QString& json)
{
    rapidjson::Document doc;
    // Text that does not parse sets just these three fields and leaves the others at their initial
    // values, so Resolution is 0 and ColorMode is empty. An empty object takes the path below
    // instead and gets 200 and "auto".
    if (!parseDocument(json, doc)) {
        Compression = QStringLiteral("none");
        CompressionRatio = QStringLiteral("low");
        Rotation = QStringLiteral("rot_off");
        return;
    }
    // The last argument is the value for a missing key: {"Resolution":300} gives 300 dots with
    // size "a4" and format "pdf". Tail is not read and stays 0.
    ClientVersion = JivUtil::GetStringValue(doc, "ClientVersion", "");
    ColorMode = JivUtil::GetStringValue(doc, "ColorMode", "auto");
    OriginalSource = JivUtil::GetStringValue(doc, "OriginalSource", "auto");
    OriginalSize = JivUtil::GetStringValue(doc, "OriginalSize", "a4");
    Resolution = JivUtil::GetIntValue(doc, "Resolution", 200);
    ExposureMode = JivUtil::GetStringValue(doc, "ExposureMode", "text");
    ExposureLevel = JivUtil::GetIntValue(doc, "ExposureLevel", 0);
    DuplexMode = JivUtil::GetStringValue(doc, "DuplexMode", "simplex");
    DuplexDir = JivUtil::GetStringValue(doc, "DuplexDir", "book");
    // The default here is "jpeg", unlike the "none" set when the text does not parse.
    Compression = JivUtil::GetStringValue(doc, "Compression", "jpeg");
    CompressionRatio = JivUtil::GetStringValue(doc, "CompressionRatio", "low");
    Rotation = JivUtil::GetStringValue(doc, "Rotation", "rot_off");
    SpecialMode = JivUtil::GetStringValue(doc, "SpecialMode", "none");
    FileFormat = JivUtil::GetStringValue(doc, "FileFormat", "pdf");
    PdfPassword = JivUtil::GetStringValue(doc, "PdfPassword", "");
    FileName = JivUtil::GetStringValue(doc, "FileName", "");
    NextScanDialog = JivUtil::GetBoolValue(doc, "NextScanDialog", false);
    Impermeability = JivUtil::GetBoolValue(doc, "Impermeability", false);
    OriginalMedium = JivUtil::GetStringValue(doc, "OriginalMedium", "");
    PagesPerFile = JivUtil::GetIntValue(doc, "PagesPerFile", 0);
}

JivMfpPrintStartParam::JivMfpPrintStartParam(const QString& json)
{
    rapidjson::Document doc;
    // Unlike the scan start, a failed parse sets nothing here: Copies stays 0, while an empty
    // object gives 1.
    if (!parseDocument(json, doc))
        return;
    Copies = JivUtil::GetIntValue(doc, "Copies", 1);
    ColorMode = JivUtil::GetStringValue(doc, "ColorMode", "auto");
    PaperSize = JivUtil::GetStringValue(doc, "PaperSize", "auto");
    SpecialMode = JivUtil::GetStringValue(doc, "SpecialMode", "none");
    Orientation = JivUtil::GetStringValue(doc, "Orientation", "portrait");
    OffSet = JivUtil::GetBoolValue(doc, "OffSet", false);
    FitToPage = JivUtil::GetBoolValue(doc, "FitToPage", false);
    InputTray = JivUtil::GetStringValue(doc, "InputTray", "auto");
    OutputTray = JivUtil::GetStringValue(doc, "OutputTray", "auto");
    DuplexMode = JivUtil::GetStringValue(doc, "DuplexMode", "simple");
    DuplexDir = JivUtil::GetStringValue(doc, "DuplexDir", "book");
    Collate = JivUtil::GetStringValue(doc, "Collate", "sort");
    Gloss = JivUtil::GetBoolValue(doc, "Gloss", false);
    FileName = JivUtil::GetStringValue(doc, "FileName", "");
    // The key must keep this spelling, which is the one toJson writes; otherwise a record written
    // and read back would lose its format to the default "pdf".
    FileFormate = JivUtil::GetStringValue(doc, "FileFormate", "pdf");
    HttpUrl = JivUtil::GetStringValue(doc, "HttpUrl", "");
    XlsPrintTaget = JivUtil::GetStringValue(doc, "XlsPrintTaget", "xls");
    Nup = JivUtil::GetStringValue(doc, "Nup", "");
    NupOrder = JivUtil::GetStringValue(doc, "NupOrder", "");
}
