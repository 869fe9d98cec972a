#pragma once
// The title panel at the top of every dialog: the software code and the dialog's description.
#include <QFrame>

class QLabel;

namespace telvan {

inline constexpr int kTitlePanelHeight = 69;

class TitlePanel : public QFrame
{
    Q_OBJECT

public:
    TitlePanel(const QString& softwareCode, QWidget* parent);

    QLabel* codeLabel() const { return code_; }
    QLabel* descriptionLabel() const { return description_; }

private:
    QLabel* code_;
    QLabel* description_;
};

// The large grey type of the software code labels.
void styleSoftwareCodeLabel(QLabel* label);

} // namespace telvan
