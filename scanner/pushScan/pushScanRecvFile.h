#pragma once
// Receives one pushed file on an accepted connection: one frame of type 776
// whose JSON names the file and whose body is the file. The file is written
// into the output folder as a new file and takes its name only when the whole
// body has arrived, by the naming rule: a name already taken (a device whose
// counter started again) gives the first free "_<n>", never replacing the
// earlier file; then over() reports its path. A transfer that fails (refused
// name, failed write, connection gone) leaves nothing and the receiver
// releases itself and its socket.
//
// Everything runs on the thread that owns the socket (the GUI thread); the
// receiver's own thread only logs its start.

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QThread>

class NewFile;
class QTcpSocket;

class pushScanRecvFile : public QThread
{
    Q_OBJECT

public:
    static constexpr quint16 kPushType = 776;

    // prefix: the output folder followed by "/". The socket's readyRead is
    // connected here, on the caller's thread, before the caller returns.
    pushScanRecvFile(QString prefix, QTcpSocket* socket, QObject* parent = nullptr);
    ~pushScanRecvFile() override;

    void run() override;
    void readData();

    // Value at a "/"-separated key path of a JSON object text; empty when
    // missing, unparsable or neither number, string nor boolean.
    static QString parseJsonValue(QString json, QString keyPath);

    QString filePath() const { return m_filePath; }
    qint64 bodySize() const { return m_bodySize; }
    qint64 recvSize() const { return m_recvSize; }

signals:
    void over(QString strFilePath);
    // A file the device announced could not be saved: its path and the cause
    // (an outputTexts::Cause). Nothing of it is left on disk.
    void failed(QString strFilePath, int cause);

public slots:
    void slotUpdateFileName(QString strName);

private:
    // Header and JSON complete in m_pending: checks them and opens the file.
    // false when the frame is refused (bytes dropped) or the transfer failed.
    bool takeHeader();
    void writeBody(const QByteArray& bytes);
    void finish();
    void abandon(const QString& why, int cause = 0);
    void onSocketGone();

    QPointer<QTcpSocket> m_socket;
    NewFile* m_file = nullptr;
    QString m_filePrefix;
    QString m_outDir;
    QString m_filePath; // the name asked for, then the name the file took
    QString m_localName; // the file's name from the sent one
    static constexpr int kHeadBytes = 8;
    QByteArray m_head;   // the body's first bytes, which show its format
    int m_readSize = 1024;
    qint64 m_bodySize = 0;
    qint64 m_recvSize = 0;
    // Bytes kept until the header and the JSON are complete.
    QByteArray m_pending;
    bool m_headerDone = false;
    bool m_ended = false;
};
