#pragma once
// A main window set up for preview tests (offscreen, shown, prompts recorded,
// an output folder of its own) and the pictures the tests load.

#include "../mainwindow/mainwindowfixture.h"
#include "common/urlOpener.h"
#include "protocol/protocolclient.h"

#include <QDir>
#include <QListWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <opencv2/imgcodecs.hpp>
#include <vector>

namespace previewtest {

// Waits until the window's preview jobs have ended: a picture opened from disk
// or shown large is read, a turn or a save is done. False when that takes longer than 60 s (a loaded machine).
inline bool settled(MainWindow& w)
{
    return QTest::qWaitFor([&w] { return MainWindowProbe::previewIdle(w); }, 60000);
}

// Page n of a generated scan: BGR colour (n, 100, 200 - n).
inline cv::Mat colourPage(int n, int width, int height)
{
    return cv::Mat(height, width, CV_8UC3, cv::Scalar(n, 100, 200 - n));
}

inline bool writeTiff(const QString& path, int pages, int width, int height, bool grey = false)
{
    std::vector<cv::Mat> mats;
    for (int n = 0; n < pages; ++n)
        mats.push_back(grey ? cv::Mat(height, width, CV_8UC1, cv::Scalar(40 * n + 20)) : colourPage(n, width, height));
    return cv::imwritemulti(QFile::encodeName(path).toStdString(), mats);
}

inline bool writePicture(const QString& path, const cv::Mat& mat)
{
    return cv::imwrite(QFile::encodeName(path).toStdString(), mat);
}

// A JPEG of mat whose EXIF data says orientation (1 to 8) and names the
// camera's maker, as a camera writes it: the segment right after SOI.
inline bool writeJpegWithExif(const QString& path, const cv::Mat& mat, int orientation, const QByteArray& maker,
                              int quality = 95)
{
    std::vector<uchar> encoded;
    if (!cv::imencode(".jpg", mat, encoded, {cv::IMWRITE_JPEG_QUALITY, quality}))
        return false;
    const auto le16 = [](QByteArray& b, int v) { b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); };
    const auto le32 = [&](QByteArray& b, int v) { le16(b, v & 0xFFFF); le16(b, (v >> 16) & 0xFFFF); };
    QByteArray tiff("II\x2A\x00", 4);
    le32(tiff, 8); // IFD0
    le16(tiff, 2); // two entries, by tag: Make, Orientation
    le16(tiff, 0x010F);
    le16(tiff, 2); // ASCII
    le32(tiff, maker.size() + 1);
    le32(tiff, 8 + 2 + 2 * 12 + 4);
    le16(tiff, 0x0112);
    le16(tiff, 3); // SHORT
    le32(tiff, 1);
    le16(tiff, orientation);
    le16(tiff, 0);
    le32(tiff, 0); // no next IFD
    tiff.append(maker).append('\0');
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xFF\xE1", 2);
    segment.append(char((payload.size() + 2) >> 8)).append(char((payload.size() + 2) & 0xFF)).append(payload);
    QByteArray file(reinterpret_cast<const char*>(encoded.data()), int(encoded.size()));
    file.insert(2, segment);
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(file) == file.size();
}

// A JPEG of noise cut off half-way through its data: decoders read its upper
// part and fill the rest with grey.
inline bool writeCutJpeg(const QString& path, int width, int height)
{
    cv::Mat noise(height, width, CV_8UC3);
    cv::randu(noise, cv::Scalar::all(0), cv::Scalar::all(255));
    std::vector<uchar> bytes;
    if (!cv::imencode(".jpg", noise, bytes))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly)
        && file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size() / 2)) == qint64(bytes.size() / 2);
}

// Clicks a thumbnail of the window's preview list; unless told otherwise,
// waits until what the click asked for is shown.
inline void clickThumbnail(QListWidget* list, int row, bool waitShown = true)
{
    QListWidgetItem* item = list->item(row);
    QVERIFY(item);
    list->scrollToItem(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(item).center());
    if (auto* w = qobject_cast<MainWindow*>(list->window()); w && waitShown)
        QVERIFY(settled(*w));
}

// Records what the desktop opener was asked to open and answers with `opens`.
struct OpenerRecorder {
    OpenerRecorder()
    {
        urlOpener::setHook([this](const QUrl& url) {
            urls.append(url);
            return opens;
        });
    }
    ~OpenerRecorder() { urlOpener::setHook(nullptr); }
    OpenerRecorder(const OpenerRecorder&) = delete;
    OpenerRecorder& operator=(const OpenerRecorder&) = delete;

    QList<QUrl> urls;
    bool opens = true;
};

// An initialised, shown main window with its output folder in a temporary folder.
class PreviewWindow
{
public:
    PreviewWindow()
    {
        QVERIFY(m_dir.isValid());
        qputenv("HOME", QFile::encodeName(m_dir.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(path("config")));
        QVERIFY(QDir().mkpath(outDir()));
        QVERIFY(mwtest::writeFile(path("jivScanConfig.ini"), "[Log]\nLogManage=Yes\n[Devices]\ndeviceType=USB\n"));
        QVERIFY(mwtest::writeFile(path("jivScanSetDefault.ini"), "[jivScanSet]\nColorMode=auto\nFileName=Image\n"));
        kyvCommon::setCfgFilePath(path("jivScanConfig.ini"));
        kyvCommon::setScanSetParFilePath(path("jivScanSetDefault.ini"));
        kyvCommon::setDeviceName(QString());
        window.reset(new MainWindow);
        QVERIFY(window->init(QString()));
        MainWindowProbe::outPutPath(*window) = outDir();
        MainWindowProbe::thumbnailWaitMs(*window) = 0;
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    MainWindow& w() { return *window; }
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString outDir() const { return m_dir.filePath(QStringLiteral("out")); }
    QString out(const QString& name) const { return outDir() + QLatin1Char('/') + name; }

    JivScannerParam& param() { return *MainWindowProbe::paramEn(*window); }
    previewStore& store() { return MainWindowProbe::store(*window); }
    template <typename T>
    T* child(const char* name)
    {
        return window->findChild<T*>(QLatin1String(name));
    }

    // A scan's result as the result handling passes it on, with the scan
    // controls disabled as during a scan.
    bool loadScan(const QVector<QString>& files)
    {
        child<QWidget>("btnScan")->setEnabled(false);
        MainWindowProbe::vecFilePath(*window) = files;
        MainWindowProbe::outFilePath(*window) = files.value(0);
        MainWindowProbe::isLocalPic(*window) = false;
        MainWindowProbe::curPicIndex(*window) = 0;
        const bool loaded = MainWindowProbe::startImageProc(*window, files.value(0));
        // the first picture, when shown large, is read by then
        return settled(*window) && loaded;
    }

    // JPEG files out/p01.jpg ... in the output folder, page n coloured as colourPage(n).
    QVector<QString> jpegFiles(int count, int width, int height)
    {
        QVector<QString> files;
        for (int n = 0; n < count; ++n) {
            files << out(QStringLiteral("p%1.jpg").arg(n + 1, 3, 10, QLatin1Char('0')));
            if (!writePicture(files.last(), colourPage(n, width, height)))
                return {};
        }
        return files;
    }

private:
    QTemporaryDir m_dir;

public:
    std::unique_ptr<MainWindow> window;
};

} // namespace previewtest
