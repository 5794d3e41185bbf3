#pragma once
// The settings window's preview page after a preview scan of the fake scanner
// with a crop area drawn, and its image-test page with a template and a test
// area.

class QWidget;

// window: a settings window showing its preview page.
QWidget* withPreviewAndArea(QWidget* window);
// window: a settings window showing its image-test page.
QWidget* withTestTemplateAndArea(QWidget* window);
