#pragma once

class QListWidget;
class QWidget;

// The account pages' own style rules (":/account/account_style.qss"), set on a page or
// window so that its children pick them up beside the program's style sheet.
void ApplyAccountStyleSheet(QWidget* widget);

// The look both bill lists and the main account page share: no border, #f0f0f0 items
// that keep their colour when hovered or selected, a thin 8 px scroll bar.
void ApplyAccountListStyle(QListWidget* list);
