#pragma once
// Stand-in for the few registry values the program keeps (the USB interface
// registration): keys are backslash paths, each holding subkeys and named
// string values. On Linux they live in one INI file,
// "<GenericConfigLocation>/korvoScanner/registry.ini", one group per key path
// with "\" written as "/". Tests point it at a file of their own.

#include <QString>
#include <QStringList>

namespace platform {

class registryStore
{
public:
    // The subkeys directly below the key, sorted.
    static QStringList childGroups(const QString& key);
    // The names of the values the key holds (not those of its subkeys).
    static QStringList valueNames(const QString& key);
    // Writes a string value; true when the store saved it.
    static bool setString(const QString& key, const QString& name, const QString& value);

    static QString filePath();
    // An empty path restores the default.
    static void setFilePath(const QString& path);
    // How often the store was opened, for tests that expect it untouched.
    static int openCount();
};

} // namespace platform
