// The hot-plug layer: record layouts and their bounded readers, the
// device-path rule, the kernel uevent parser, and the delivery of records to
// the windows that registered for them.

#include "platform/deviceBroadcast.h"
#include "platform/usbHotplug.h"

#include <QSignalSpy>
#include <QtEndian>
#include <QThread>
#include <QWidget>
#include <QtTest>
#include <thread>

using namespace deviceBroadcast;

namespace {

// A window that keeps every device-change record it receives.
class RecordingWidget : public QWidget
{
public:
    // One received record, with the thread it arrived on so that a test can check where delivery
    // took place.
    struct Got {
        quint32 code;
        QByteArray record;
        QThread* thread;
    };
    // Kept in the order of arrival, which the delivery test relies on when it checks by index.
    QList<Got> got;

protected:
    void customEvent(QEvent* event) override
    {
        // The event type is registered at run time, so it is compared here before the cast; other
        // custom events are ignored.
        if (event->type() == deviceChangeEvent::eventType()) {
            auto* e = static_cast<deviceChangeEvent*>(event);
            got.append({e->eventCode, e->record, QThread::currentThread()});
        }
    }
};

// Builds a datagram in the kernel's form, each text followed by a NUL: {"a", "b"} gives the 4
// bytes a, NUL, b, NUL. The NUL is added separately because appending a C string stops before it.
QByteArray uevent(std::initializer_list<const char*> texts)
{
    QByteArray b;
    for (const char* t : texts) {
        b += t;
        b += '\0';
    }
    return b;
}

// The base of most parser rows, which change one detail in a copy. The first text is action@path,
// then come KEY=value pairs; PRODUCT holds hexadecimal numbers without leading zeros, so 231
// stands for the id 0231.
const QByteArray kAddDevice = uevent({"add@/devices/pci0000:00/0000:00:14.0/usb1/1-2",
                                      "ACTION=add",
                                      "DEVPATH=/devices/pci0000:00/0000:00:14.0/usb1/1-2",
                                      "SUBSYSTEM=usb",
                                      "MAJOR=189",
                                      "MINOR=1",
                                      "DEVNAME=bus/usb/001/002",
                                      "DEVTYPE=usb_device",
                                      "PRODUCT=206d/231/100",
                                      "TYPE=0/0/0",
                                      "BUSNUM=001",
                                      "DEVNUM=002",
                                      "SEQNUM=4711"});

} // namespace

// Works upwards through the layer: records are built and read back, paths and datagrams are
// parsed, and at last records are injected and followed to the windows. The later tests read their
// results with the readers that the first ones check.
class tst_usbhotplug : public QObject
{
    Q_OBJECT

private slots:
    void interfaceRecordLayout()
    {
        const QString path = QStringLiteral("\\\\?\\USB#VID_206D&PID_0231#1-2#") + usbDeviceInterfaceGuid;
        const QByteArray r = interfaceRecord(QUuid(usbDeviceInterfaceGuid), path);
        // 28 bytes come before the path: three 4-byte fields and the 16-byte GUID. The path
        // follows as UTF-16, two bytes a character, with one more character for the NUL.
        QCOMPARE(r.size(), 28 + 2 * (path.size() + 1));
        // size, type 5, reserved, then the class GUID in its in-memory order
        QCOMPARE(qFromLittleEndian<quint32>(r.constData()), quint32(r.size()));
        // Covers bytes 4 to 27. In memory the first three fields of a GUID are little-endian,
        // while its last eight bytes stand as they are written.
        QCOMPARE(r.mid(4, 24).toHex(), QByteArray("0500000000000000" "10bfdca53065d211901f00c04fb951ed"));
        QCOMPARE(interfacePath(r), path);
        QCOMPARE(interfaceClass(r), QUuid(usbDeviceInterfaceGuid));
        QCOMPARE(r.right(2), QByteArray(2, '\0'));

        const QByteArray filter = interfaceFilter(QUuid(diskInterfaceGuid));
        // A filter has an empty name: the 28 fixed bytes, then 4 zero bytes that hold the NUL and
        // the padding.
        QCOMPARE(filter.size(), 32);
        QCOMPARE(filter.left(12).toHex(), QByteArray("200000000500000000000000"));
        QCOMPARE(interfaceClass(filter), QUuid(diskInterfaceGuid));
        QCOMPARE(filter.mid(28), QByteArray(4, '\0'));

        const QByteArray volume = volumeRecord(0x0c, 1);
        Header h;
        QVERIFY(readHeader(volume, &h));
        // The 12-byte header, a 4-byte unit mask and 2 bytes of flags make 18, and padding brings
        // the record to 20.
        QCOMPARE(h.size, quint32(20));
        QCOMPARE(h.deviceType, kTypeVolume);
        QCOMPARE(volumeUnitMask(volume), quint32(0x0c));
        QCOMPARE(volumeFlags(volume), quint16(1));
    }

    // The path is read up to its NUL, within the record and its own size.
    void readersStayInsideTheRecord()
    {
        const QByteArray full = interfaceRecord(QUuid(usbDeviceInterfaceGuid), QStringLiteral("ABCDEF"));
        // The header still gives the full size of 42 while only 40 bytes are there, so the reader
        // has to stop at the end of the data.
        QByteArray noNul = full.left(full.size() - 2);
        QCOMPARE(interfacePath(noNul), QStringLiteral("ABCDEF"));
        QByteArray shortSize = full;
        // Changing the first byte is enough, because the size of 42 fits into the lowest byte of
        // the little-endian field.
        shortSize[0] = char(28 + 4); // the header says: two characters
        QCOMPARE(interfacePath(shortSize), QStringLiteral("AB"));
        // 20 bytes end in the middle of the GUID, so neither a path nor a class can be read.
        QCOMPARE(interfacePath(full.left(20)), QString());
        QVERIFY(interfaceClass(full.left(20)).isNull());
        Header h;
        // A header takes 12 bytes, so 11 are one too few.
        QVERIFY(!readHeader(full.left(11), &h));

        // From a raw pointer: as long as the size says, and never below a header.
        QCOMPARE(copyRecord(full.constData()), full);
        QByteArray tiny = full;
        // A size of 8 is less than the header itself, so the record is refused instead of copied
        // in part.
        tiny[0] = 8;
        QVERIFY(copyRecord(tiny.constData()).isEmpty());
        QVERIFY(copyRecord(nullptr).isEmpty());
    }

    void driveLetter_data()
    {
        QTest::addColumn<quint32>("mask");
        QTest::addColumn<QString>("letter");
        QTest::newRow("4") << quint32(4) << "C";
        // 12 is binary 1100, bits 2 and 3; the lowest set bit decides, and A plus 2 is C.
        QTest::newRow("12: lowest bit") << quint32(12) << "C";
        QTest::newRow("1") << quint32(1) << "A";
        // With no drive bit set the search ends after 26 steps, and the character 26 places after
        // A is the bracket, one past Z.
        QTest::newRow("0") << quint32(0) << "[";
        QTest::newRow("bit 26 only") << quint32(1u << 26) << "[";
    }

    void driveLetter()
    {
        QFETCH(quint32, mask);
        QFETCH(QString, letter);
        // The namespace is needed here because the slot of the same name hides the function.
        QCOMPARE(QString(deviceBroadcast::driveLetter(mask)), letter);
    }

    void pathRule_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("vid");
        QTest::addColumn<QString>("pid");
        const int ok = int(PathIds::Ok);
        QTest::newRow("lower case kept") << "\\\\?\\usb#vid_206d&pid_0231#5&1#{guid}" << ok << "206d" << "0231";
        QTest::newRow("upper case") << "\\\\?\\USB#VID_206D&PID_0275#1-2#{guid}" << ok << "206D" << "0275";
        // The second part is ab&cdefgh&zz. Its first piece is shorter than four characters and is
        // taken whole, the next gives its last four, efgh, and the third is ignored.
        QTest::newRow("last four of each side") << "x#ab&cdefgh&zz" << ok << "ab" << "efgh";
        QTest::newRow("no #") << "\\\\?\\usb-vid_206d&pid_0231" << int(PathIds::NoHash) << "" << "";
        // The & stands in the third part only, where it does not count.
        QTest::newRow("no & in the second part") << "\\\\?\\usb#vid_206d#a&b" << int(PathIds::NoAmpersand) << ""
                                                << "";
        QTest::newRow("empty second part") << "usb#" << int(PathIds::NoAmpersand) << "" << "";
    }

    void pathRule()
    {
        QFETCH(QString, path);
        QFETCH(int, result);
        QFETCH(QString, vid);
        QFETCH(QString, pid);
        QString v;
        QString p;
        QCOMPARE(int(usbIdsFromPath(path, &v, &p)), result);
        // The rows that fail expect empty ids, so a refused path must not leave half a result.
        QCOMPARE(v, vid);
        QCOMPARE(p, pid);
    }

    void parseUevent_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<bool>("parsed");
        QTest::addColumn<quint32>("code");
        QTest::addColumn<QString>("path");

        const QString guid = usbDeviceInterfaceGuid;
        QTest::newRow("add usb_device") << kAddDevice << true << kDeviceArrival
                                        << "\\\\?\\USB#VID_206D&PID_0231#1-2#" + guid;
        // A copy, so the shared datagram stays as it is for the rows that follow.
        QByteArray removed = kAddDevice;
        removed.replace("add@", "remove@").replace("ACTION=add", "ACTION=remove");
        QTest::newRow("remove usb_device") << removed << true << kDeviceRemoveComplete
                                           << "\\\\?\\USB#VID_206D&PID_0231#1-2#" + guid;
        QByteArray zeros = kAddDevice;
        // Ids are padded to four upper-case digits: 4b4 becomes 04B4 and 4 becomes 0004. The port
        // is replaced in both the first text and DEVPATH, so the two still agree.
        zeros.replace("PRODUCT=206d/231/100", "PRODUCT=4b4/4/0").replace("/1-2", "/1-2.4");
        QTest::newRow("ids with leading zeros") << zeros << true << kDeviceArrival
                                                << "\\\\?\\USB#VID_04B4&PID_0004#1-2.4#" + guid;
        // A device also announces each of its interfaces; only the usb_device event may give a
        // record, or one plug would be reported several times.
        QTest::newRow("usb_interface") << uevent({"add@/devices/pci0000:00/usb1/1-2/1-2:1.0", "ACTION=add",
                                                  "DEVPATH=/devices/pci0000:00/usb1/1-2/1-2:1.0",
                                                  "SUBSYSTEM=usb", "DEVTYPE=usb_interface",
                                                  "PRODUCT=206d/231/100", "INTERFACE=7/1/2"})
                                       << false << quint32(0) << "";
        // Bind events concern drivers and not plugging, so they give no record.
        QByteArray bind = kAddDevice;
        bind.replace("add@", "bind@").replace("ACTION=add", "ACTION=bind");
        QTest::newRow("bind") << bind << false << quint32(0) << "";
        QByteArray badProduct = kAddDevice;
        // 12345 is read as hexadecimal and exceeds FFFF, the largest 16-bit id.
        badProduct.replace("PRODUCT=206d/231/100", "PRODUCT=12345/1/0");
        QTest::newRow("vendor id over 16 bits") << badProduct << false << quint32(0) << "";
        QByteArray noProduct = kAddDevice;
        noProduct.replace("PRODUCT=206d/231/100", "PRODUCX=206d/231/100");
        QTest::newRow("no PRODUCT") << noProduct << false << quint32(0) << "";
        QByteArray udev = kAddDevice;
        // Replaces the first text only, so the pairs after it are still good and the refusal comes
        // from the missing action@path.
        udev.replace(0, udev.indexOf('\0'), "libudev");
        QTest::newRow("udev relay") << udev << false << quint32(0) << "";
        // The characters # and & separate the parts of a device path, so an instance holding them
        // is replaced by 0.
        const QByteArray oddName = uevent({"add@/devices/usb1/1#2&3", "ACTION=add", "DEVPATH=/devices/usb1/1#2&3",
                                           "SUBSYSTEM=usb", "DEVTYPE=usb_device", "PRODUCT=206d/231/100"});
        QTest::newRow("instance that would break the path") << oddName << true << kDeviceArrival
                                                            << "\\\\?\\USB#VID_206D&PID_0231#0#" + guid;
    }

    void parseUevent()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(bool, parsed);
        QFETCH(quint32, code);
        QFETCH(QString, path);
        const auto event = usbHotplug::parseUevent(datagram);
        QCOMPARE(event.has_value(), parsed);
        // A refused datagram gives no value, so it must not be dereferenced below.
        if (!parsed)
            return;
        QCOMPARE(usbHotplug::eventCodeFor(*event), code);
        const QByteArray record = usbHotplug::recordFor(*event);
        QCOMPARE(interfacePath(record), path);
        QCOMPARE(interfaceClass(record), QUuid(usbDeviceInterfaceGuid));
    }

    void registrationRefusals()
    {
        QWidget w;
        QVERIFY(!usbHotplug::instance().registerNotification(nullptr, usbDeviceInterfaceGuid));
        QVERIFY(!usbHotplug::instance().registerNotification(&w, QStringLiteral("not a guid")));
        // The same window is accepted with a proper GUID, so the refusal before it was due to the
        // text.
        QVERIFY(usbHotplug::instance().registerNotification(&w, usbDeviceInterfaceGuid));
    }

    // Interface records reach the windows registered for their class, volume
    // records every top-level window; always later, on the GUI thread.
    void delivery()
    {
        usbHotplug& hotplug = usbHotplug::instance();
        RecordingWidget usbWindow;
        RecordingWidget diskWindow;
        RecordingWidget plainWindow;
        QVERIFY(hotplug.registerNotification(&usbWindow, usbDeviceInterfaceGuid));
        QVERIFY(hotplug.registerNotification(&usbWindow, usbDeviceInterfaceGuid)); // twice: one delivery
        QVERIFY(hotplug.registerNotification(&diskWindow, diskInterfaceGuid));
        {
            // This window is destroyed while still registered, so the deliveries below must skip
            // it.
            RecordingWidget gone;
            QVERIFY(hotplug.registerNotification(&gone, usbDeviceInterfaceGuid));
        }
        QSignalSpy broadcast(&hotplug, &usbHotplug::deviceBroadcast);

        const QByteArray usb = usbHotplug::recordFor(*usbHotplug::parseUevent(kAddDevice));
        const QByteArray disk = interfaceRecord(QUuid(diskInterfaceGuid), QStringLiteral("\\\\?\\STORAGE#Volume#1"));
        const QByteArray volume = volumeRecord(4, 0);
        hotplug.inject(kDeviceArrival, usb);
        QVERIFY(usbWindow.got.isEmpty()); // queued, not delivered inside inject
        // The join fixes the order as usb, disk, volume, although the disk record comes from
        // another thread.
        std::thread([&] { hotplug.inject(kDeviceRemoveComplete, disk); }).join();
        hotplug.inject(kDeviceArrival, volume);
        // Waiting runs the event loop, which delivers the queued records. The signal comes once
        // for each record, however many windows receive it.
        QTRY_COMPARE(broadcast.size(), 3);

        // One usb record despite the double registration, plus the volume record; the disk record
        // belongs to another class.
        QCOMPARE(usbWindow.got.size(), 2);
        QCOMPARE(usbWindow.got.at(0).code, kDeviceArrival);
        QCOMPARE(usbWindow.got.at(0).record, usb);
        QCOMPARE(usbWindow.got.at(1).record, volume);
        QCOMPARE(diskWindow.got.size(), 2);
        QCOMPARE(diskWindow.got.at(0).code, kDeviceRemoveComplete);
        QCOMPARE(diskWindow.got.at(0).record, disk);
        // The record was injected from another thread, yet it arrives on the thread that owns the
        // windows.
        QCOMPARE(diskWindow.got.at(0).thread, QThread::currentThread());
        // Never registered, yet it gets the volume record because it is a top-level window, even
        // without being shown.
        QCOMPARE(plainWindow.got.size(), 1);
        QCOMPARE(plainWindow.got.at(0).record, volume);
        QCOMPARE(broadcast.at(1).at(0).value<quint32>(), kDeviceRemoveComplete);
    }
};

// Creates a QApplication, since this file includes the widgets module, and no QWidget can be
// constructed without one.
QTEST_MAIN(tst_usbhotplug)
#include "tst_usbhotplug.moc"
