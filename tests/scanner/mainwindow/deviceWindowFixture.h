#pragma once
// A main window set up as start-up does it (configuration files in a
// temporary folder, init with a device information string), for the device
// tests.

#include "mainwindowfixture.h"
#include "jivmfpresult.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>
#include <memory>

namespace devicetest {

const QByteArray kConfig = "[Log]\nLogManage=Yes\nOutPutPath=\n[Devices]\ndeviceType=USB\n";
const QByteArray kScanSet = "[jivScanSet]\nColorMode=auto\nFileName=Image\n";

// The configuration files of one test.
class Files
{
public:
    Files()
    {
        QVERIFY(m_dir.isValid());
        qputenv("HOME", QFile::encodeName(m_dir.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath("config")));
        QVERIFY(mwtest::writeFile(m_dir.filePath("jivScanConfig.ini"), kConfig));
        QVERIFY(mwtest::writeFile(m_dir.filePath("jivScanSetDefault.ini"), kScanSet));
        kyvCommon::setCfgFilePath(m_dir.filePath("jivScanConfig.ini"));
        kyvCommon::setScanSetParFilePath(m_dir.filePath("jivScanSetDefault.ini"));
    }

private:
    QTemporaryDir m_dir;
};

template <typename T>
T* child(MainWindow& w, const char* name)
{
    return w.findChild<T*>(QLatin1String(name));
}

inline QString text(MainWindow& w, const char* name)
{
    if (auto* line = child<QLineEdit>(w, name))
        return line->text();
    if (auto* edit = child<QTextEdit>(w, name))
        return edit->toPlainText();
    if (auto* label = child<QLabel>(w, name))
        return label->text();
    if (auto* button = child<QPushButton>(w, name))
        return button->text();
    return QStringLiteral("<no widget %1>").arg(QLatin1String(name));
}

// The field paints red text (whatever the skin's sheets say).
inline bool isRed(QWidget* widget)
{
    const QImage image = widget->grab().toImage();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 180 && c.green() < 90 && c.blue() < 90)
                return true;
        }
    }
    return false;
}

// A state record that reports its own deletion.
struct TrackedRecord : JivMfpGetDeviceStateResult {
    TrackedRecord(const QString& json, bool* deletedFlag)
        : JivMfpGetDeviceStateResult(json)
        , deleted(deletedFlag)
    {
        *deleted = false;
    }
    ~TrackedRecord() override { *deleted = true; }
    bool* deleted;
};

} // namespace devicetest
