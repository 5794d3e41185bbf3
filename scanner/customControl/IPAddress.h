#pragma once
// Entry of an IPv4 address in four number fields separated by dots. The focus
// moves on as the user types; the dotted text is kept in the property ip. Each
// field takes what one part of an address takes (common/ipv4Address.h).

#include <QString>
#include <QWidget>

class QFrame;
class QLabel;
class QLineEdit;
class QRegularExpressionValidator;

class IPAddress : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString ip READ getIP WRITE setIP)

public:
    explicit IPAddress(QWidget* parent = nullptr);
    ~IPAddress() override;

    // The program's one entry widget, made without a parent on the first call
    // and destroyed when the application object goes.
    static IPAddress* Instance();

    QString getIP() const;
    // The look of the device list window; the field text takes the border colour.
    void updateStyle();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

public slots:
    void textChanged(const QString& text);
    void setIP(const QString& ip);
    void clear();
    void setBgColor(const QString& bgColor);
    void setBorderColor(const QString& borderColor);
    void setBorderRadius(int borderRadius);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void keyPress(QLineEdit* field, QKeyEvent* event);

    QFrame* frameIP = nullptr;
    QLabel* labDot1 = nullptr;
    QLabel* labDot2 = nullptr;
    QLabel* labDot3 = nullptr;
    QLineEdit* txtIP1 = nullptr;
    QLineEdit* txtIP2 = nullptr;
    QLineEdit* txtIP3 = nullptr;
    QLineEdit* txtIP4 = nullptr;
    QString ip;
    QString bgColor = QStringLiteral("#FFFFFF");
    QString borderColor = QStringLiteral("#FFFFFF");
    int borderRadius = 3;
    QRegularExpressionValidator* validator = nullptr;
};
