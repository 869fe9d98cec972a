#pragma once
// The communication parameters editor: DMX line, Modbus master serial line and Ethernet address.
#include "app/DialogContext.h"
#include "app/LanguageAware.h"
#include "files/ParGenFile.h"

#include <QDialog>

#include <array>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace telvan {

class CollapsiblePanel;
class TitlePanel;

class CommunicationEditor : public QDialog, public LanguageAware
{
    Q_OBJECT

public:
    void reject() override;
    CommunicationEditor(DialogContext context, QWidget* parent);

    void retranslate() override;
    // Fills the controls from ParGen.xml, or with the defaults.
    void FormShow();
    // Checks, writes ParGen.xml and closes with OK; stays open when a check or the save fails.
    void Btn_OKClick();
    bool checkFields();

    CommParameters values() const;
    void setValues(const CommParameters& values);
    // Marks every field that OK would refuse, with the problem in front of the field's hint.
    void markProblems();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildDmxPanel();
    void buildModbusMasterPanel();
    void buildEthernetPanel();
    QLabel* addLabel(QWidget* panel, const char* name, int row);
    QComboBox* addList(QWidget* panel, const char* name, int row, const auto& items);
    QLineEdit* addEdit(QWidget* panel, const char* name, int row);
    std::array<QLineEdit*, 4> addAddressEdits(QWidget* panel, const char* prefix, int row);
    bool KeyPress(QLineEdit* edit, QKeyEvent* event);
    bool FormMouseWheel(QWheelEvent* event);

    DialogContext context_;
    TitlePanel* title_;
    QScrollArea* cpg_;
    CollapsiblePanel* dmxPanel_;
    CollapsiblePanel* modbusPanel_;
    CollapsiblePanel* ethernetPanel_;
    QPushButton* ok_;
    QPushButton* cancel_;

    QLabel* lDmxDmx_;
    QComboBox* dmxDmx_;
    QLabel* lDmxChannelNum_;
    QLineEdit* dmxChannelNum_;
    QCheckBox* dmxEndLineRes_;
    QLabel* lSerial_;
    QComboBox* serial_;
    QLabel* lBaudrate_;
    QComboBox* baudrate_;
    QLabel* lParity_;
    QComboBox* parity_;
    QLabel* lStopBits_;
    QComboBox* stopBits_;
    QLabel* lTimeOut_;
    QLineEdit* timeOut_;
    QLabel* lCyclicDelay_;
    QLineEdit* cyclicDelay_;
    QLabel* lIp_;
    std::array<QLineEdit*, 4> ip_;
    QLabel* lMask_;
    std::array<QLineEdit*, 4> mask_;
    QCheckBox* gatewayEnabled_;
    std::array<QLineEdit*, 4> gateway_;
    // The twelve address edits in the order the full stop moves along.
    std::vector<QLineEdit*> addressChain_;
    // What the window showed when it opened: a change is anything else.
    CommParameters shownValues_;
};

} // namespace telvan
