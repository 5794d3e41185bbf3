/*
 * Builds a plain widget that style sheets and findChild can address by its object name.
 */
#include "formScanTest.h"

formScanTest::formScanTest(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("formScanTest"));
}

formScanTest::~formScanTest() = default;

void formScanTest::setTestResult(bool failed)
{
    Q_UNUSED(failed)
}
