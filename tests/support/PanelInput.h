#pragma once

#include <QLabel>
#include <QTest>
#include <string>

#include "gui/kit/ctrl_SkinableButton.h"

// A label's text as the panel tests compare it.
inline std::string Text(const QLabel* label) {
    return label->text().toStdString();
}

// A click as the user gives it: press and release over the skinned button.
inline void Click(ctrl_SkinableButton* button) {
    QTest::mousePress(button, Qt::LeftButton);
    QTest::mouseRelease(button, Qt::LeftButton);
}
