#pragma once
// The window that tells the user a scan is being cancelled. One window for the
// whole program, shown again for every cancel.

#include <QWidget>

namespace Ui {
class formCacelScan;
}

class formCacelScan : public QWidget
{
    Q_OBJECT

public:
    // The single window, created without parent on the first call and never deleted.
    static formCacelScan* getInstance();

    explicit formCacelScan(QWidget* parent = nullptr);
    ~formCacelScan() override;

    // Title and caption for the configured language (read once, at construction).
    void initLanguageShow();

private:
    static formCacelScan* s_instance;
    Ui::formCacelScan* ui;
};
