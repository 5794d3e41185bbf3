#pragma once
// A device that runs whole scans over the fake device: scan start, state
// queries, one get-file reply per page (the pages given, usually JPEG
// pictures), scan end and cancel. For tests, benchmarks and screenshots that
// scan from the main window.

#include "fakedevice.h"

#include <memory>

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QPoint>
#include <QSize>
#include <QString>
#include <atomic>
#include <functional>

class FakeUsbLink;

class FakeScanner
{
public:
    explicit FakeScanner(const QHostAddress& address, quint16 port = 16002);

    bool start() { return dev.start(); }
    // From now on the scanner plays on this USB link (a fake USB device) in
    // place of its TCP port; the calls below go to the link.
    void attach(std::shared_ptr<FakeUsbLink> link);

    // The device the scanner plays on: the TCP port, or the attached link.
    void setReply(quint16 requestType, const FakeDevice::Script& script);
    void queueReply(quint16 requestType, const FakeDevice::Script& script);
    void setHandler(quint16 requestType, FakeDevice::Handler handler);
    QList<FakeDevice::Frame> received() const;
    QList<quint16> receivedTypes() const;
    void clearReceived();

    // The pages of every following scan, each with its file name suffix.
    void setPages(const QList<QByteArray>& pages, const QString& suffix = QStringLiteral("jpg"));
    // The next scan start is answered with this error code (not 0) and produces nothing.
    void failNextStart(int errorCode);
    // Every state query waits this long before its answer (a scan that takes a while).
    void setStateDelayMs(int ms) { m_stateDelayMs = ms; }
    // State queries answered "STARTED" before the one that says "FINISHED".
    void setRunningQueries(int count) { m_runningQueries = count; }

    // The connection closes halfway through page n's get-file reply (0: never).
    void setCutAtPage(int n) { m_cutAtPage = n; }
    // Every get-file reply announces a further file (FileCount 2), without end.
    void setEndlessFiles(bool on) { m_endless = on; }
    // State queries and cancels get no answer at all.
    void setSilent(bool on) { m_silent = on; }
    // Runs on the device's thread when page n (from 1) is asked for, before
    // its reply is made.
    void setBeforePage(std::function<void(int)> hook);

    // Scan-start requests received so far (their JSON bodies).
    QStringList scanStarts() const;

    // A JPEG picture of the given size: a light page with darker bars, and a
    // red square of 10 x 10 pixels at marker when marker lies inside.
    static QByteArray jpegPage(const QSize& size, int number, const QPoint& marker = QPoint(-1, -1));

    FakeDevice dev;

private:
    template <class Target>
    void install(Target& target);
    FakeDevice::Script fileReply();

    std::shared_ptr<FakeUsbLink> m_usb;

    mutable QMutex m_mutex;
    QList<QByteArray> m_pages;
    QString m_suffix = QStringLiteral("jpg");
    QList<int> m_startErrors;
    std::atomic<int> m_stateDelayMs{0};
    std::atomic<int> m_runningQueries{1};
    int m_queriesThisScan = 0;
    int m_nextPage = 0;
    std::atomic<int> m_cutAtPage{0};
    std::atomic<bool> m_endless{false};
    std::atomic<bool> m_silent{false};
    std::function<void(int)> m_beforePage;
};
