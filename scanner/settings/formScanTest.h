#pragma once
// The result window of the test-mode scan check: "OK" or "NG".

#include <QWidget>
#include <memory>

namespace Ui {
class formScanTest;
}

class formScanTest : public QWidget
{
    Q_OBJECT

public:
    explicit formScanTest(QWidget* parent = nullptr);
    ~formScanTest() override;

    // true: the check failed ("NG"); false: passed ("OK").
    void setTestResult(bool failed);

private slots:
    void on_btnTest_clicked();

private:
    std::unique_ptr<Ui::formScanTest> ui;
};
