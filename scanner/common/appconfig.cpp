/*
 * Reads and writes an INI file as texts and whole numbers through a QSettings that iniConfInit
 * creates. Until that call succeeds, reads give the caller's default, writes do nothing and sync
 * fails. Keys are relative to the group opened with beginGroup.
 */
#include "common/appconfig.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QVariant>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

AppConfig::AppConfig() = default;

AppConfig::AppConfig(const QString& iniPath)
    : _iniPath(iniPath)
{
}

// The object owns _settings; deleting a QSettings also writes its pending changes.
AppConfig::~AppConfig()
{
    delete _settings;
}

// When the file must exist and does not, this returns before touching _settings, so settings
// opened earlier stay in use.
bool AppConfig::iniConfInit(bool checkExists, bool removeFirst)
{
    if (checkExists && !QFile::exists(_iniPath)) {
        qDebug() << "not find " << _iniPath;
        return false;
    }
    if (removeFirst) {
        qDebug() << "del" << _iniPath;
        QFile::remove(_iniPath);
    }
    delete _settings;
    _settings = new QSettings(_iniPath, QSettings::IniFormat);
    // Set before the first access, so that non-ASCII text is read as UTF-8.
    _settings->setIniCodec("UTF-8");
    return true;
}

void AppConfig::beginGroup(const QString& group)
{
    if (_settings)
        _settings->beginGroup(group);
}

void AppConfig::endGroup()
{
    // QSettings warns about an endGroup without a group, so a surplus call is dropped.
    if (_settings && !_settings->group().isEmpty())
        _settings->endGroup();
}

// For example, a,b unquoted in the file is read as a list of two and returned as "a,b".
QString AppConfig::getValue(const QString& key, const QString& defaultValue) const
{
    if (!_settings || !_settings->contains(key))
        return defaultValue;
    const QVariant value = _settings->value(key);
    // An unquoted "," makes the INI reader return a list: keep the text as written.
    if (value.type() == QVariant::StringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

int AppConfig::getIntValue(const QString& key, int defaultValue) const
{
    if (!_settings || !_settings->contains(key))
        return defaultValue;
    bool ok = false;
    const int number = getValue(key, QString()).toInt(&ok, 10);
    // The default stands for a missing key only: "abc" with default 5 gives 0.
    return ok ? number : 0;
}

// A key that already holds the text is left alone: the file is written only
// for what changed.
void AppConfig::setValue(const QString& key, const QString& value)
{
    // The contains test lets an empty text still be written for a missing key, which getValue
    // alone could not tell apart.
    if (_settings && !(_settings->contains(key) && getValue(key, QString()) == value))
        _settings->setValue(key, value);
}

void AppConfig::setIntValue(const QString& key, int value)
{
    setValue(key, QString::number(value, 10));
}

QStringList AppConfig::allKeys() const
{
    return _settings ? _settings->allKeys() : QStringList();
}

bool AppConfig::sync()
{
    if (!_settings)
        return false;
    _settings->sync();
    return _settings->status() == QSettings::NoError;
}

// Returns 0 when the file can be written, otherwise the errno of the step that failed.
int AppConfig::unwritableErrno(const QString& path)
{
    const QFileInfo info(path);
    if (info.exists()) {
        // Opened for writing without a byte changed.
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            return errno;
        ::close(fd);
    }
    // Tried for an existing file too, since QSettings may save by way of a new file in the same
    // folder. mkstemp puts the real name into probe, which unlink then uses.
    QByteArray probe = QFile::encodeName(info.absolutePath() + QStringLiteral("/.korvoScanner-probe-XXXXXX"));
    const int fd = ::mkstemp(probe.data());
    if (fd < 0)
        return errno;
    ::close(fd);
    ::unlink(probe.constData());
    return 0;
}
