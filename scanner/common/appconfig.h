#pragma once
// Short-lived accessor of one INI file (UTF-8): construct on a path, open with
// iniConfInit, read or write keys of a group, destroy (which writes changes).

#include <QString>
#include <QStringList>

class QSettings;

class AppConfig
{
public:
    AppConfig();
    explicit AppConfig(const QString& iniPath);
    ~AppConfig();

    AppConfig(const AppConfig&) = delete;
    AppConfig& operator=(const AppConfig&) = delete;

    // false (and no file is made) when checkExists is set and the file is missing;
    // removeFirst deletes the file before opening it.
    bool iniConfInit(bool checkExists, bool removeFirst);

    void beginGroup(const QString& group);
    void endGroup();

    QString getValue(const QString& key, const QString& defaultValue) const;
    int getIntValue(const QString& key, int defaultValue) const; // non-numeric text reads as 0
    // Unchanged text is not written again.
    void setValue(const QString& key, const QString& value);
    void setIntValue(const QString& key, int value);
    QStringList allKeys() const;
    // Writes pending changes now; false when the file could not be written.
    bool sync();
    // The errno of why path cannot be written: for the file itself, or for
    // its folder (a write makes a new file there first); 0 when both take a write.
    static int unwritableErrno(const QString& path);

private:
    QString _iniPath;
    QSettings* _settings = nullptr;
};
