#pragma once
// The result window of the test-mode scan check: "OK" or "NG".

#include <QWidget>

class formScanTest : public QWidget
{
    Q_OBJECT

public:
    explicit formScanTest(QWidget* parent = nullptr);
    ~formScanTest() override;

    // true: the check failed ("NG"); false: passed ("OK").
    void setTestResult(bool failed);
};
