/*
 * Keeps the process-wide table that maps device-interface GUIDs to USB vendor/product ids, and
 * picks the bulk and file backends in use. Text parsers turn GUIDs, device paths and id lists into
 * values, and the GUID parser also yields the lower-case key the table is indexed by. Table and
 * backend overrides live in one shared state behind one mutex, and the built-in ids go in on the
 * first table access. With no override set, callers get the libusb or POSIX backend.
 */
#include "jivusb.h"

#include <QMap>
#include <QRegularExpression>
#include <mutex>

namespace {

struct State {
    std::mutex mutex;
    std::shared_ptr<JivUsbBulkBackend> bulk;
    std::shared_ptr<JivUsbFileBackend> file;
    QMap<QString, QList<JivUsbIds>> table;
    bool seeded = false;
};

State& state()
{
    static State s;
    return s;
}

// The caller must hold the mutex. Seeding runs before the first registration or lookup, so the
// built-in ids stand ahead of registered ones in their list.
void seedLocked(State& s)
{
    if (s.seeded)
        return;
    s.seeded = true;
    QString guid;
    JivUsb::parseGuid(QString::fromLatin1(JivUsb::kWinUsbInterfaceGuid), &guid);
    s.table[guid] = JivUsb::parseIdList(QString::fromLatin1(JivUsb::kQ5700UsbIds));
}

} // namespace

namespace JivUsb {

bool parseGuid(const QString& text, QString* normalized)
{
    static const QRegularExpression re(
        QStringLiteral("^\\{[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\}$"));
    const QString t = text.trimmed();
    if (!re.match(t).hasMatch())
        return false;
    if (normalized)
        *normalized = t.toLower();
    return true;
}

bool parseDevicePath(const QString& path, JivUsbIds* ids, QString* instance, QString* guid)
{
    // The pattern is not anchored, so any prefix is accepted. Instance and GUID are optional and
    // come back empty when absent: a path ending in vid_206D&pid_0275#1-2.3 gives 0x206D, 0x0275,
    // "1-2.3" and no GUID.
    static const QRegularExpression re(QStringLiteral("vid_([0-9a-f]{4})&pid_([0-9a-f]{4})(?:#([^#]*))?(?:#(\\{[^}]*\\}))?"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(path);
    if (!m.hasMatch())
        return false;
    if (ids) {
        ids->vid = quint16(m.captured(1).toUInt(nullptr, 16));
        ids->pid = quint16(m.captured(2).toUInt(nullptr, 16));
    }
    if (instance)
        *instance = m.captured(3);
    if (guid)
        *guid = m.captured(4);
    return true;
}

QString makeDevicePath(const JivUsbIds& ids, const QString& instance, const QString& guid)
{
    // Ids are padded to four hex digits because parseDevicePath matches exactly four: 0x275
    // becomes 0275.
    return QStringLiteral("\\\\?\\usb#vid_%1&pid_%2#%3#%4")
        .arg(ids.vid, 4, 16, QLatin1Char('0'))
        .arg(ids.pid, 4, 16, QLatin1Char('0'))
        .arg(instance, guid);
}

QList<JivUsbIds> parseIdList(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("^\\s*VID_([0-9A-Fa-f]{1,4})&PID_([0-9A-Fa-f]{1,4})\\s*$"),
                                       QRegularExpression::CaseInsensitiveOption);
    QList<JivUsbIds> out;
    for (const QString& element : text.split(QLatin1Char('%'), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = re.match(element);
        if (!m.hasMatch())
            continue;
        JivUsbIds ids;
        ids.vid = quint16(m.captured(1).toUInt(nullptr, 16));
        ids.pid = quint16(m.captured(2).toUInt(nullptr, 16));
        if (!out.contains(ids))
            out.append(ids);
    }
    return out;
}

void registerInterfaceIds(const QString& guidText, const QList<JivUsbIds>& ids)
{
    QString guid;
    if (!parseGuid(guidText, &guid))
        return;
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    seedLocked(s);
    // operator[] creates an empty list for a GUID not seen before; ids are added to what is there
    // and do not replace it.
    QList<JivUsbIds>& list = s.table[guid];
    for (const JivUsbIds& id : ids)
        if (!list.contains(id))
            list.append(id);
}

void registerInterfaceIds(const QString& guidText, const QString& vidHex, const QStringList& pidHex)
{
    bool ok = false;
    const uint vid = vidHex.trimmed().toUInt(&ok, 16);
    // The range check comes before the cast, which would cut 1206D down to 206D. A bad vendor id
    // drops the whole call, a bad product id just that entry.
    if (!ok || vid > 0xFFFF)
        return;
    QList<JivUsbIds> ids;
    for (const QString& p : pidHex) {
        bool pidOk = false;
        const uint pid = p.trimmed().toUInt(&pidOk, 16);
        if (pidOk && pid <= 0xFFFF)
            ids.append(JivUsbIds{quint16(vid), quint16(pid)});
    }
    registerInterfaceIds(guidText, ids);
}

QList<JivUsbIds> interfaceIds(const QString& guidText)
{
    QString guid;
    if (!parseGuid(guidText, &guid))
        return {};
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    seedLocked(s);
    // value() returns a copy, empty for an unknown GUID, so callers can use it after the lock is
    // released.
    return s.table.value(guid);
}

std::shared_ptr<JivUsbBulkBackend> bulkBackend()
{
    {
        State& s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        // The returned pointer shares ownership, so a backend replaced later lives on while a
        // caller holds it.
        if (s.bulk)
            return s.bulk;
    }
    return libusbBackend();
}

void setBulkBackend(std::shared_ptr<JivUsbBulkBackend> backend)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.bulk = std::move(backend);
}

std::shared_ptr<JivUsbFileBackend> fileBackend()
{
    {
        State& s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.file)
            return s.file;
    }
    return posixFileBackend();
}

void setFileBackend(std::shared_ptr<JivUsbFileBackend> backend)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.file = std::move(backend);
}

} // namespace JivUsb
