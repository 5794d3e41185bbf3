/*
 * Turns a reply's JSON text into a result record and a record back into JSON text. Each parsing
 * constructor builds a Reader on the text, lets base() fill the shared members, and goes on to its
 * own keys only when base() returned true. Each toJson builds a Writer, whose constructor puts the
 * shared members first, then adds any members of its own and returns finish(). Keys are looked up
 * by name when read, so only the order of the write calls matters to the output.
 */
#include "jivmfpresult.h"

#include "jivjsonio.h"

namespace {

// Inherits the constructors, so a record can build it straight from the reply text. It adds the
// unsigned read and the gate that the record constructors test before they touch their own
// members.
class Reader : public jivjson::Reader
{
public:
    using jivjson::Reader::Reader;
    // Unsigned counts keep the 32-bit pattern of the reply's value.
    quint64 count(const char* key) const { return quint64(quint32(integer(key))); }
    // Reads the base members; false (nothing read) when the text is not an object.
    bool base(JivMfpBaseResult& r) const
    {
        // Returning before any assignment leaves the record at its member initialisers, which can
        // differ from the defaults of a parsed reply: a JivMfpGetConfigResult from unparsable text
        // has TraySelect 0, one from an object without that key has 1.
        if (!ok())
            return false;
        // replyType is not among the JSON members; it keeps 0 until code outside the constructor
        // sets it.
        r.ErrorCode = integer("ErrorCode");
        r.Description = text("Description");
        r.ErrorDetails = text("ErrorDetails");
        return true;
    }
};

// A writer that starts with the base members.
class Writer : public jivjson::ObjectWriter
{
public:
    // Takes the record as its base class, so a derived toJson can pass *this. Writing in the
    // constructor guarantees that these members come ahead of the derived ones.
    explicit Writer(const JivMfpBaseResult& r)
    {
        integer("ErrorCode", r.ErrorCode);
        text("Description", r.Description);
        text("ErrorDetails", r.ErrorDetails);
    }
};

// The way back from Reader::count: keeps the low 32 bits and reads them as signed. A reply value
// of -1 is held as 4294967295 and written as -1 again.
int low32(quint64 v) { return int(quint32(v)); }

} // namespace

// Virtual, so deleting a derived record through a JivMfpBaseResult pointer also destroys the
// strings the derived class adds.
JivMfpBaseResult::~JivMfpBaseResult() = default;

QString JivMfpBaseResult::toJson() const
{
    // The overrides do not call this method. They repeat its two steps with their own members in
    // between, because finish() closes the object.
    Writer w(*this);
    return w.finish();
}

// ---------------------------------------------------------------------------

JivMfpScanStartResult::JivMfpScanStartResult(const QString& json)
{
    const Reader r(json);
    // The in-class initialisers have already run here, so an early return still leaves a usable
    // record: TaskType and PagesPerFile are 0 and both strings are null.
    if (!r.base(*this))
        return;
    TaskType = r.integer("TaskType");
    TaskId = r.text("TaskId");
    FileName = r.text("FileName");
    PagesPerFile = r.integer("PagesPerFile");
}

QString JivMfpScanStartResult::toJson() const
{
    Writer w(*this);
    // The output runs ErrorCode, Description, ErrorDetails, TaskType, TaskId, FileName,
    // PagesPerFile; moving a call moves its key.
    w.integer("TaskType", TaskType);
    w.text("TaskId", TaskId);
    w.text("FileName", FileName);
    w.integer("PagesPerFile", PagesPerFile);
    return w.finish();
}

// ---------------------------------------------------------------------------

JivMfpScanQueryStateResult::JivMfpScanQueryStateResult(const QString& json)
{
    const Reader r(json);
    if (!r.base(*this))
        return;
    State = r.text("State");
    TaskId = r.text("TaskId");
    PageCount = r.integer("PageCount");
    OriginalSource = r.text("OriginalSource");
    FileCreationStatus = r.text("FileCreationStatus");
}

QString JivMfpScanQueryStateResult::toJson() const
{
    Writer w(*this);
    w.text("State", State);
    w.text("TaskId", TaskId);
    w.integer("PageCount", PageCount);
    w.text("OriginalSource", OriginalSource);
    w.text("FileCreationStatus", FileCreationStatus);
    return w.finish();
}

// ---------------------------------------------------------------------------

JivMfpGetFileResult::JivMfpGetFileResult(const QString& json)
{
    const Reader r(json);
    if (!r.base(*this))
        return;
    FileName = r.text("FileName");
    // count() goes through quint32 so that a negative value is not sign-extended: -1 becomes
    // 4294967295, not 18446744073709551615.
    FileCount = r.count("FileCount");
    PartId = r.count("PartId");
}

QString JivMfpGetFileResult::toJson() const
{
    Writer w(*this);
    w.text("FileName", FileName);
    w.integer("FileCount", low32(FileCount));
    // The constructor does not fill FileSize, so this writes 0 unless the holder of the record has
    // set it since.
    w.integer("FileSize", low32(FileSize));
    w.integer("PartId", low32(PartId));
    return w.finish();
}

// ---------------------------------------------------------------------------

JivMfpPrintStartResult::JivMfpPrintStartResult(const QString& json)
{
    const Reader r(json);
    if (!r.base(*this))
        return;
    TaskId = r.text("TaskId");
}

QString JivMfpPrintStartResult::toJson() const
{
    Writer w(*this);
    w.text("TaskId", TaskId);
    return w.finish();
}

// ---------------------------------------------------------------------------

JivMfpCopyStartResult::JivMfpCopyStartResult(const QString& json)
{
    const Reader r(json);
    if (!r.base(*this))
        return;
    TaskType = r.integer("TaskType");
    TaskId = r.text("TaskId");
}

QString JivMfpCopyStartResult::toJson() const
{
    Writer w(*this);
    w.integer("TaskType", TaskType);
    w.text("TaskId", TaskId);
    return w.finish();
}

// ---------------------------------------------------------------------------

JivMfpGetConfigResult::JivMfpGetConfigResult(const QString& json)
{
    const Reader r(json);
    if (!r.base(*this))
        return;
    DeviceName = r.text("DeviceName");
    ServerVersion = r.text("ServerVersion");
    OsaVersion = r.text("OsaVersion");
    // The key is spelled the same way here, in toJson and in the member name. Changing it on one
    // side only would stop a written record from being read back.
    SeialNumber = r.text("SeialNumber");
    MfpModelType = r.text("MfpModelType");
    SystemDt = r.text("SystemDt");
    LocalIp = r.text("LocalIp");
    ModuleIp = r.text("ModuleIp");
    ServicePhone = r.text("ServicePhone");
    ServiceAddr = r.text("ServiceAddr");
    ServiceUrl = r.text("ServiceUrl");
    // The explicit 1 applies only to a parsed object whose TraySelect is absent or of the wrong
    // type. JivMfpGetDeviceStateResult has a member of the same name but passes no such default.
    TraySelect = r.integer("TraySelect", 1);
}

QString JivMfpGetConfigResult::toJson() const
{
    Writer w(*this);
    // The write order differs from the read order above (MfpModelType and SystemDt come before
    // OsaVersion). That is harmless for reading by key, but this order is the one that shows in
    // the text.
    w.text("DeviceName", DeviceName);
    w.text("ServerVersion", ServerVersion);
    w.text("MfpModelType", MfpModelType);
    w.text("SystemDt", SystemDt);
    w.text("OsaVersion", OsaVersion);
    w.text("SeialNumber", SeialNumber);
    w.text("LocalIp", LocalIp);
    w.text("ModuleIp", ModuleIp);
    w.text("ServicePhone", ServicePhone);
    w.text("ServiceAddr", ServiceAddr);
    w.text("ServiceUrl", ServiceUrl);
    w.integer("TraySelect", TraySelect);
    return w.finish();
}

// ---------------------------------------------------------------------------

JivMfpGetDeviceStateResult::JivMfpGetDeviceStateResult(const QString& json)
{
    const Reader r(json);
    if (!r.base(*this))
        return;
    // Stands in for PlatenSource and CurrentMode when an object lacks them. Text that is not an
    // object never gets this far and leaves both null, so a reader of the record has to expect
    // both forms.
    const QString unknown = QStringLiteral("unknown");
    FeederSource = r.text("FeederSource");
    PlatenSource = r.text("PlatenSource", unknown);
    DetectableMinWidth = r.integer("DetectableMinWidth");
    DetectableMinHeight = r.integer("DetectableMinHeight");
    CurrentMode = r.text("CurrentMode", unknown);
    DeviceState = r.text("DeviceState");
    PrintState = r.text("PrintState");
    LastPcPrintId = r.text("LastPcPrintId");
    LastJobError = r.text("LastJobError");
    // Missing becomes "none" here, not "unknown" as for the two members above.
    SpecialMode = r.text("SpecialMode", QStringLiteral("none"));
    ActionType = r.integer("ActionType");
    ActionUser = r.text("ActionUser");
    CurrentPcPrintPaperSize = r.text("CurrentPcPrintPaperSize");
    DeviceError = r.integer("DeviceError");
    DeviceErrorEx = r.text("DeviceErrorEx");
    ServiceErr = r.text("ServiceErr");
    BwTonerVolumn = r.integer("BwTonerVolumn");
    CTonerVolumn = r.integer("CTonerVolumn");
    MTonerVolumn = r.integer("MTonerVolumn");
    YTonerVolumn = r.integer("YTonerVolumn");
    TrayManualSize = r.text("TrayManualSize");
    Tray1PaperSize = r.text("Tray1PaperSize");
    Tray2PaperSize = r.text("Tray2PaperSize");
    Tray3PaperSize = r.text("Tray3PaperSize");
    Tray4PaperSize = r.text("Tray4PaperSize");
    Tray5PaperSize = r.text("Tray5PaperSize");
    TraySelect = r.integer("TraySelect");
    TrayManuaPages = r.integer("TrayManuaPages");
    Tray1CurPages = r.integer("Tray1CurPages");
    Tray2CurPages = r.integer("Tray2CurPages");
    Tray3CurPages = r.integer("Tray3CurPages");
    Tray4CurPages = r.integer("Tray4CurPages");
    Tray5CurPages = r.integer("Tray5CurPages");
    HasUpdateTar = r.flag("HasUpdateTar");
    IsEth0Ok = r.flag("IsEth0Ok");
    // True when missing, in line with the member's initialiser, so an absent key and unparsable
    // text both give true.
    IsFtpDirOk = r.flag("IsFtpDirOk", true);
    IsLock = r.flag("IsLock");
    EnableZFAudit = r.flag("EnableZFAudit");
    CanDoTask = r.flag("CanDoTask");
    PrintPages = r.integer("PrintPages");
    ScanPages = r.integer("ScanPages");
    CopyPages = r.integer("CopyPages");
    MaxLogRows = r.integer("MaxLogRows");
    CurLogRows = r.integer("CurLogRows");
}

QString JivMfpGetDeviceStateResult::toJson() const
{
    Writer w(*this);
    // A new member needs its declaration, a read in the constructor and a write here; nothing ties
    // the three together, and a forgotten write just drops the key from the output.
    w.text("FeederSource", FeederSource);
    w.text("PlatenSource", PlatenSource);
    w.integer("DetectableMinWidth", DetectableMinWidth);
    w.integer("DetectableMinHeight", DetectableMinHeight);
    w.text("CurrentMode", CurrentMode);
    w.text("SpecialMode", SpecialMode);
    w.integer("ActionType", ActionType);
    w.text("ActionUser", ActionUser);
    w.text("DeviceState", DeviceState);
    w.text("PrintState", PrintState);
    w.text("LastJobError", LastJobError);
    w.text("LastPcPrintId", LastPcPrintId);
    w.text("CurrentPcPrintPaperSize", CurrentPcPrintPaperSize);
    w.integer("DeviceError", DeviceError);
    w.text("DeviceErrorEx", DeviceErrorEx);
    w.text("ServiceErr", ServiceErr);
    w.integer("PrintPages", PrintPages);
    w.integer("ScanPages", ScanPages);
    w.integer("CopyPages", CopyPages);
    w.integer("BwTonerVolumn", BwTonerVolumn);
    w.integer("CTonerVolumn", CTonerVolumn);
    w.integer("MTonerVolumn", MTonerVolumn);
    w.integer("YTonerVolumn", YTonerVolumn);
    w.text("TrayManualSize", TrayManualSize);
    w.text("Tray1PaperSize", Tray1PaperSize);
    w.text("Tray2PaperSize", Tray2PaperSize);
    w.text("Tray3PaperSize", Tray3PaperSize);
    w.text("Tray4PaperSize", Tray4PaperSize);
    w.text("Tray5PaperSize", Tray5PaperSize);
    w.integer("TraySelect", TraySelect);
    w.integer("TrayManuaPages", TrayManuaPages);
    w.integer("Tray1CurPages", Tray1CurPages);
    w.integer("Tray2CurPages", Tray2CurPages);
    w.integer("Tray3CurPages", Tray3CurPages);
    w.integer("Tray4CurPages", Tray4CurPages);
    w.integer("Tray5CurPages", Tray5CurPages);
    w.flag("HasUpdateTar", HasUpdateTar);
    w.flag("IsEth0Ok", IsEth0Ok);
    w.flag("IsFtpDirOk", IsFtpDirOk);
    w.flag("IsLock", IsLock);
    w.flag("EnableZFAudit", EnableZFAudit);
    w.flag("CanDoTask", CanDoTask);
    w.integer("MaxLogRows", MaxLogRows);
    w.integer("CurLogRows", CurLogRows);
    return w.finish();
}
