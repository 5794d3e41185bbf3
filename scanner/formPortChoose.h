#pragma once
// The port chooser: switches the device while the program runs (USB, a typed
// network address or network discovery). One instance, reached through getInstance.

#include <QString>
#include <QWidget>

class formPortChoose : public QWidget
{
    Q_OBJECT

public:
    static formPortChoose* getInstance();

    explicit formPortChoose(QWidget* parent = nullptr);
    ~formPortChoose() override;

signals:
    bool sigSendPortUiResult(QString strUseType, QString strType, QString strOriInfo, QString strShowInfo);

public slots:
    void slotSetUiShow(QString str);
};
