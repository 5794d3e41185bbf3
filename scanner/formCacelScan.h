#pragma once
// The window that tells the user a scan is being cancelled. One window for the
// whole program, shown again for every cancel.

#include <QWidget>

class formCacelScan : public QWidget
{
    Q_OBJECT

public:
    // The single window, created without parent on the first call and never deleted.
    static formCacelScan* getInstance();

    explicit formCacelScan(QWidget* parent = nullptr);
    ~formCacelScan() override;

private:
    static formCacelScan* s_instance;
};
