/*
 * Edits the communication parameters file in three folding panels (DMX, Modbus master, Ethernet),
 * stacked in a column that scrolls vertically, with each field at an absolute position on a row
 * grid. Each showing reloads the file into the fields and keeps a snapshot of them. Every edit
 * re-runs the whole parameter check and marks each offending field with a coloured border and the
 * problem in its tooltip. OK shows the one problem checkCommParameters returns, or writes the file
 * and closes; Cancel or close compares the fields with the snapshot first. An event filter on the
 * fields turns the wheel into column scrolling and '.' into a jump to the next address byte.
 */
#include "editors/CommunicationEditor.h"

#include "app/ButtonPanel.h"
#include "app/TitlePanel.h"
#include "app/UiText.h"
#include "base/Paths.h"
#include "editors/CollapsiblePanel.h"
#include "lang/AddedTexts.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace telvan {

namespace {

// resizeEvent and the maximum width hold the window to this width.
constexpr int kClientWidth = 460;
constexpr int kClientHeight = 700;
constexpr int kButtonPanelHeight = 40;
constexpr int kRowSpacing = 28;
constexpr int kFirstRowTop = 10;
constexpr int kLabelLeft = 14;
// Fields run from x 191 for 238 pixels, ending at 429. The four address bytes, 55 wide and 61
// apart, end there too: 191 + 3 × 61 + 55 = 429.
constexpr int kFieldLeft = 191;
constexpr int kFieldWidth = 238;
constexpr int kFieldHeight = 22;
constexpr int kAddressWidth = 55;
constexpr int kAddressStep = 61;

// Top of a grid row: row 0 is at 10, row 2 at 66, row 5 at 150.
int rowTop(int row)
{
    return kFirstRowTop + kRowSpacing * row;
}

} // namespace

CommunicationEditor::CommunicationEditor(DialogContext context, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      context_(context), title_(new TitlePanel(qs(context.state.SoftwareCode), this)),
      cpg_(new QScrollArea(this))
{
    setObjectName("TFParGen2");
    cpg_->setObjectName("CPG");
    // The column follows the viewport's width, so the panels only ever scroll vertically.
    cpg_->setWidgetResizable(true);
    cpg_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    cpg_->setFrameShape(QFrame::NoFrame);
    auto* column = new QWidget;
    auto* panels = new QVBoxLayout(column);
    panels->setContentsMargins(0, 0, 0, 0);
    panels->setSpacing(2);
    dmxPanel_ = new CollapsiblePanel("CP_DMX", column);
    modbusPanel_ = new CollapsiblePanel("CP_Modbus_Master", column);
    ethernetPanel_ = new CollapsiblePanel("CP_Ethernet", column);
    for (CollapsiblePanel* panel : {dmxPanel_, modbusPanel_, ethernetPanel_})
        panels->addWidget(panel);
    // The stretch keeps the panels packed at the top when folding them leaves the column shorter
    // than the view.
    panels->addStretch(1);
    cpg_->setWidget(column);

    buildDmxPanel();
    buildModbusMasterPanel();
    buildEthernetPanel();
    // Header captions are composed once; later language changes leave them.
    dmxPanel_->setCaption("1. " + qs(context_.text(Msg::DmxPanelCaption)));
    modbusPanel_->setCaption("2. " + qs(context_.text(Msg::ModbusPanelCaption)));
    ethernetPanel_->setCaption("3. " + qs(context_.text(Msg::EthernetPanelCaption)));
    // The build functions have already placed the last controls, so their geometry is valid here.
    // The end-of-line checkbox at row 2 gives a content height of 66 + 22 + 12 = 100 pixels; the
    // cyclic delay at row 5 gives 150 + 22 + 12 = 184.
    dmxPanel_->fitContentTo(dmxEndLineRes_);
    modbusPanel_->fitContentTo(cyclicDelay_);
    ethernetPanel_->fitContentTo(gateway_[3]);

    const OkCancelPanel buttons = makeOkCancelPanel(this, [this] { Btn_OKClick(); });
    ok_ = buttons.ok;
    cancel_ = buttons.cancel;
    stackDialogParts(this, title_, cpg_, buttons.panel);

    setMinimumSize(kClientWidth, 240);
    setMaximumWidth(kClientWidth);
    resize(kClientWidth, kClientHeight);
    // retranslate ends in markProblems, so the fields are marked once here, before the signals
    // below are connected.
    retranslate();
    // Every field OK would refuse is marked as it is typed, not only the first on OK.
    for (QLineEdit* edit : {dmxChannelNum_, timeOut_, cyclicDelay_})
        connect(edit, &QLineEdit::textChanged, this, &CommunicationEditor::markProblems);
    for (std::size_t byte = 0; byte < 4; ++byte)
        for (QLineEdit* edit : {ip_[byte], mask_[byte], gateway_[byte]})
            connect(edit, &QLineEdit::textChanged, this, &CommunicationEditor::markProblems);
    // The gateway checkbox and the parity list have no mark of their own. Changing them only
    // re-runs the check, whose result shows on the fields markProblems lists.
    connect(gatewayEnabled_, &QCheckBox::toggled, this, &CommunicationEditor::markProblems);
    for (QComboBox* list : {parity_, stopBits_})
        connect(list, &QComboBox::currentIndexChanged, this, &CommunicationEditor::markProblems);
}

QLabel* CommunicationEditor::addLabel(QWidget* panel, const char* name, int row)
{
    auto* label = new QLabel(panel);
    label->setObjectName(name);
    // Labels run from the left margin to 4 pixels short of the field column: 191 - 14 - 4 = 173
    // wide.
    label->setGeometry(kLabelLeft, rowTop(row), kFieldLeft - kLabelLeft - 4, kFieldHeight);
    return label;
}

namespace {
// The baud rate list's texts, from the one table of rates.
QStringList baudRateItems()
{
    QStringList items;
    // Items follow kBaudRates' order, so the list's current index, which values() stores, is a
    // position in that table.
    for (const std::uint32_t rate : kBaudRates)
        items << QString::number(rate);
    return items;
}
} // namespace

QComboBox* CommunicationEditor::addList(QWidget* panel, const char* name, int row,
                                        const auto& items)
{
    auto* list = new QComboBox(panel);
    list->setObjectName(name);
    list->setGeometry(kFieldLeft, rowTop(row), kFieldWidth, kFieldHeight);
    for (const auto& item : items)
        list->addItem(item);
    // Every list, edit and checkbox gets this filter, so the wheel scrolls the column instead of
    // changing the control under the pointer.
    list->installEventFilter(this);
    return list;
}

QLineEdit* CommunicationEditor::addEdit(QWidget* panel, const char* name, int row)
{
    auto* edit = new QLineEdit(panel);
    edit->setObjectName(name);
    edit->setGeometry(kFieldLeft, rowTop(row), kFieldWidth, kFieldHeight);
    edit->installEventFilter(this);
    return edit;
}

std::array<QLineEdit*, 4> CommunicationEditor::addAddressEdits(QWidget* panel, const char* prefix,
                                                               int row)
{
    std::array<QLineEdit*, 4> edits{};
    for (int byte = 0; byte < 4; ++byte) {
        auto* edit = new QLineEdit(panel);
        edit->setObjectName(QString("%1%2").arg(prefix).arg(byte + 1));
        edit->setGeometry(kFieldLeft + kAddressStep * byte, rowTop(row), kAddressWidth,
                          kFieldHeight);
        edit->installEventFilter(this);
        edits[static_cast<std::size_t>(byte)] = edit;
        // addressChain_ holds every address byte in build order (IP 1–4, mask 1–4, gateway 1–4),
        // and '.' moves focus along this order.
        addressChain_.push_back(edit);
        if (byte > 0) {
            auto* dot = new QLabel(".", panel);
            // Each dot sits in the 6-pixel gap between two bytes, starting 5 pixels left of the
            // byte it precedes.
            dot->setGeometry(kFieldLeft + kAddressStep * byte - 5, rowTop(row), 4, kFieldHeight);
        }
    }
    return edits;
}

void CommunicationEditor::buildDmxPanel()
{
    QWidget* panel = dmxPanel_->content();
    lDmxDmx_ = addLabel(panel, "L_DMX_DMX", 0);
    dmxDmx_ = addList(panel, "CB_DMX_DMX", 0, kDmxDirectionItems);
    lDmxChannelNum_ = addLabel(panel, "L_DMX_ChannelNum", 1);
    dmxChannelNum_ = addEdit(panel, "E_DMX_ChannelNum", 1);
    dmxEndLineRes_ = new QCheckBox(panel);
    dmxEndLineRes_->setObjectName("CB_DMX_EndLineRes");
    dmxEndLineRes_->setGeometry(kLabelLeft, rowTop(2), kFieldLeft + kFieldWidth - kLabelLeft,
                                kFieldHeight);
    dmxEndLineRes_->installEventFilter(this);
}

void CommunicationEditor::buildModbusMasterPanel()
{
    QWidget* panel = modbusPanel_->content();
    lSerial_ = addLabel(panel, "L_ModbusMaster_Serial", 0);
    serial_ = addList(panel, "CB_ModbusMaster_Serial", 0, kSerialItems);
    lBaudrate_ = addLabel(panel, "L_ModbusMaster_Baudrate", 1);
    baudrate_ = addList(panel, "CB_ModbusMaster_Baudrate", 1, baudRateItems());
    lParity_ = addLabel(panel, "L_ModbusMaster_Parity", 2);
    parity_ = addList(panel, "CB_ModbusMaster_Parity", 2, kParityItems);
    lStopBits_ = addLabel(panel, "L_ModbusMaster_StopBits", 3);
    stopBits_ = addList(panel, "CB_ModbusMaster_StopBits", 3, kStopBitsItems);
    lTimeOut_ = addLabel(panel, "L_ModbusMaster_TimeOut", 4);
    timeOut_ = addEdit(panel, "E_ModbusMaster_TimeOut", 4);
    lCyclicDelay_ = addLabel(panel, "L_ModbusMaster_CyclicDelay", 5);
    cyclicDelay_ = addEdit(panel, "E_ModbusMaster_CyclicDelay", 5);
}

void CommunicationEditor::buildEthernetPanel()
{
    QWidget* panel = ethernetPanel_->content();
    lIp_ = addLabel(panel, "L_Ethernet_IP", 0);
    ip_ = addAddressEdits(panel, "E_Ethernet_IP", 0);
    lMask_ = addLabel(panel, "L_Ethernet_SM", 1);
    mask_ = addAddressEdits(panel, "E_Ethernet_SM", 1);
    gatewayEnabled_ = new QCheckBox(panel);
    gatewayEnabled_->setObjectName("CB_Ethernet_En_GAT");
    // This checkbox takes the label's place, and the gateway byte edits follow it on the same row.
    gatewayEnabled_->setGeometry(kLabelLeft, rowTop(2), kFieldLeft - kLabelLeft - 4, kFieldHeight);
    gatewayEnabled_->installEventFilter(this);
    gateway_ = addAddressEdits(panel, "E_Ethernet_GAT", 2);
}

void CommunicationEditor::retranslate()
{
    const auto text = [this](Msg id) { return qs(context_.text(id)); };
    setWindowTitle(text(Msg::ParGenTitle));
    title_->descriptionLabel()->setText(text(Msg::ParGenDescription));
    ok_->setText(text(Msg::ParGenOk));
    ok_->setToolTip(text(Msg::ParGenOkHint));
    cancel_->setText(text(Msg::ParGenCancel));
    cancel_->setToolTip(text(Msg::ParGenCancelHint));
    lDmxDmx_->setText(text(Msg::DmxDirectionLabel));
    dmxDmx_->setToolTip(text(Msg::DmxDirectionHint));
    lDmxChannelNum_->setText(text(Msg::DmxChannelsLabel));
    dmxChannelNum_->setToolTip(text(Msg::DmxChannelsHint));
    dmxEndLineRes_->setText(text(Msg::EndLineResistor));
    dmxEndLineRes_->setToolTip(text(Msg::EndLineResistorHint));
    const struct
    {
        QLabel* label;
        QWidget* field;
        Msg caption; // the field's hint follows it
    } rows[] = {{lSerial_, serial_, Msg::SerialLabel},
                {lBaudrate_, baudrate_, Msg::BaudRateLabel},
                {lParity_, parity_, Msg::ParityLabel},
                {lStopBits_, stopBits_, Msg::StopBitsLabel},
                {lTimeOut_, timeOut_, Msg::TimeoutLabel},
                {lCyclicDelay_, cyclicDelay_, Msg::CyclicDelayLabel}};
    for (const auto& row : rows) {
        row.label->setText(text(row.caption));
        row.field->setToolTip(text(nthAfter(row.caption, 1)));
    }
    // Item texts come from consecutive messages starting at ParityNone (and at StopBitsOne below).
    // Texts change in place and indices stay the same, so the selection survives a language
    // change.
    for (int item = 0; item < parity_->count(); ++item)
        parity_->setItemText(item, text(nthAfter(Msg::ParityNone, item)));
    for (int item = 0; item < stopBits_->count(); ++item)
        stopBits_->setItemText(item, text(nthAfter(Msg::StopBitsOne, item)));
    lIp_->setText(text(Msg::IpAddressLabel));
    lMask_->setText(text(Msg::SubnetMaskLabel));
    gatewayEnabled_->setText(text(Msg::GatewayEnable));
    gatewayEnabled_->setToolTip(text(Msg::GatewayEnableHint));
    for (std::size_t byte = 0; byte < 4; ++byte) {
        const int offset = static_cast<int>(byte);
        ip_[byte]->setToolTip(text(nthAfter(Msg::IpByte1Hint, offset)));
        mask_[byte]->setToolTip(text(nthAfter(Msg::MaskByte1Hint, offset)));
        gateway_[byte]->setToolTip(text(nthAfter(Msg::GatewayByte1Hint, offset)));
    }
    // markProblems rewrites the tooltips of the fields it lists, so a marked field keeps its
    // problem text, now in the new language, instead of the bare hint set above.
    markProblems();
}

void CommunicationEditor::showEvent(QShowEvent* event)
{
    // Reloading comes before the base class shows the dialog. An unsaved edit from an earlier
    // showing is replaced by the file's contents.
    FormShow();
    QDialog::showEvent(event);
}

void CommunicationEditor::resizeEvent(QResizeEvent* event)
{
    // Only the height follows a drag; a width change is undone at once.
    if (width() != kClientWidth)
        resize(kClientWidth, height());
    QDialog::resizeEvent(event);
}

void CommunicationEditor::markProblems()
{
    struct Field
    {
        QWidget* field;
        const char* element;
        Msg hint;
    };
    // The hints of the lists and edits are the message after their caption, the same pairing
    // retranslate uses.
    std::vector<Field> fields = {
        {dmxChannelNum_, pargen::kDmxChannels, Msg::DmxChannelsHint},
        {stopBits_, pargen::kStopBits, nthAfter(Msg::StopBitsLabel, 1)},
        {timeOut_, pargen::kTimeout, nthAfter(Msg::TimeoutLabel, 1)},
        {cyclicDelay_, pargen::kCyclicDelay, nthAfter(Msg::CyclicDelayLabel, 1)}};
    for (std::size_t byte = 0; byte < 4; ++byte) {
        const int offset = static_cast<int>(byte);
        fields.push_back({ip_[byte], pargen::kIp[byte], nthAfter(Msg::IpByte1Hint, offset)});
        fields.push_back({mask_[byte], pargen::kMask[byte], nthAfter(Msg::MaskByte1Hint, offset)});
        fields.push_back(
            {gateway_[byte], pargen::kGateway[byte], nthAfter(Msg::GatewayByte1Hint, offset)});
    }
    // Every problem is collected, not just the first, so all faulty fields are marked at the same
    // time.
    const std::vector<Problem> problems = commParameterProblems(values(), false);
    for (const auto& [field, element, hint] : fields) {
        // A mask that is not contiguous, or a gateway outside the subnet, is the whole field's.
        const auto found = std::find_if(problems.begin(), problems.end(), [&](const Problem& p) {
            // The first matching problem decides a field's colour and text. A non-contiguous mask
            // marks all four mask bytes, and a gateway outside the subnet marks all four gateway
            // bytes.
            return p.attribute == element ||
                   (p.message == Msg::ParGenMaskNotContiguous &&
                    std::string_view(element).starts_with("Ethernet_SM")) ||
                   (p.message == Msg::ParGenGatewayOutsideSubnet &&
                    std::string_view(element).starts_with("Ethernet_GAT"));
        });
        const bool bad = found != problems.end();
        // Warnings get an amber border, and every other severity gets red.
        const char* colour = bad && found->severity == Severity::Warning ? "#D08000" : "#D01010";
        // The selector names this widget by its object name, so the border does not spread to its
        // children. An empty sheet clears an earlier mark.
        field->setStyleSheet(
            bad ? QString("#%1 { border: 2px solid %2; }").arg(field->objectName(), colour)
                : QString());
        const QString hintText = qs(context_.text(hint)).trimmed();
        // The tooltip shows the problem first, then a blank line and the hint. With an empty hint,
        // the problem stands alone.
        field->setToolTip(bad ? qs(describe(*found, context_.strings)) +
                                    (hintText.isEmpty() ? "" : "\n\n" + hintText)
                              : hintText);
    }
}

void CommunicationEditor::FormShow()
{
    const CommParametersRead read = readParGenFile(context_.state.ParGenFile);
    setValues(read.values);
    // The snapshot for reject() is read back from the widgets, not taken from read.values.
    // Whatever the widgets change on the way in is then not counted as an edit.
    shownValues_ = values();
    markProblems();
    context_.reportLoadProblem(read.status, read.reason, context_.state.ParGenFile);
}

CommParameters CommunicationEditor::values() const
{
    CommParameters values;
    // Lists are stored as their current indices and text fields as their raw text. Parsing and
    // range checks are left to the check functions.
    values.dmxDirection = dmxDmx_->currentIndex();
    values.dmxChannels = toStd(dmxChannelNum_->text());
    values.dmxEndLineRes = dmxEndLineRes_->isChecked();
    for (std::size_t byte = 0; byte < 4; ++byte) {
        values.ip[byte] = toStd(ip_[byte]->text());
        values.mask[byte] = toStd(mask_[byte]->text());
        values.gateway[byte] = toStd(gateway_[byte]->text());
    }
    values.gatewayEnabled = gatewayEnabled_->isChecked();
    values.serial = serial_->currentIndex();
    values.baudRate = baudrate_->currentIndex();
    values.parity = parity_->currentIndex();
    values.stopBits = stopBits_->currentIndex();
    values.timeout = toStd(timeOut_->text());
    values.cyclicDelay = toStd(cyclicDelay_->text());
    return values;
}

void CommunicationEditor::setValues(const CommParameters& values)
{
    dmxDmx_->setCurrentIndex(values.dmxDirection);
    dmxChannelNum_->setText(qs(values.dmxChannels));
    dmxEndLineRes_->setChecked(values.dmxEndLineRes);
    for (std::size_t byte = 0; byte < 4; ++byte) {
        ip_[byte]->setText(qs(values.ip[byte]));
        mask_[byte]->setText(qs(values.mask[byte]));
        gateway_[byte]->setText(qs(values.gateway[byte]));
    }
    gatewayEnabled_->setChecked(values.gatewayEnabled);
    serial_->setCurrentIndex(values.serial);
    baudrate_->setCurrentIndex(values.baudRate);
    parity_->setCurrentIndex(values.parity);
    stopBits_->setCurrentIndex(values.stopBits);
    timeOut_->setText(qs(values.timeout));
    cyclicDelay_->setText(qs(values.cyclicDelay));
}

bool CommunicationEditor::checkFields()
{
    // Only the one problem this returns is shown in a box; markProblems has already marked the
    // others on their fields.
    if (const std::optional<Problem> problem = checkCommParameters(values())) {
        context_.services.boxes.error(describe(*problem, context_.strings));
        return false;
    }
    return true;
}

void CommunicationEditor::Btn_OKClick()
{
    if (!checkFields())
        return;
    // The dialog accepts only when reportUnlessSaved returns true for the write. Otherwise it
    // stays open with the typed values.
    if (context_.reportUnlessSaved(writeParGenFile(context_.state.ParGenFile, values()),
                                   context_.state.ParGenFile))
        accept();
}

bool CommunicationEditor::eventFilter(QObject* watched, QEvent* event)
{
    // A wheel event on a filtered field goes to the column, and the field never sees it.
    if (event->type() == QEvent::Wheel)
        return FormMouseWheel(static_cast<QWheelEvent*>(event));
    if (event->type() == QEvent::KeyPress) {
        auto* edit = qobject_cast<QLineEdit*>(watched);
        // Key presses in fields outside the address chain go on to the default handling.
        if (edit &&
            std::find(addressChain_.begin(), addressChain_.end(), edit) != addressChain_.end())
            return KeyPress(edit, static_cast<QKeyEvent*>(event));
    }
    return QDialog::eventFilter(watched, event);
}

bool CommunicationEditor::KeyPress(QLineEdit* edit, QKeyEvent* event)
{
    if (event->text() != ".")
        return false;
    const auto position = std::find(addressChain_.begin(), addressChain_.end(), edit);
    const auto next = std::next(position);
    // A '.' typed in IP byte 4 moves focus to mask byte 1. In the last gateway byte, or before a
    // hidden or disabled byte, focus stays where it is. Either way, no dot is ever typed into a
    // byte.
    if (next != addressChain_.end() && (*next)->isEnabled() && (*next)->isVisibleTo(this))
        (*next)->setFocus(Qt::TabFocusReason);
    return true;
}

bool CommunicationEditor::FormMouseWheel(QWheelEvent* event)
{
    // The wheel scrolls the panel column; it never turns a list or edits a value on its way.
    const int lines = QApplication::wheelScrollLines();
    QScrollBar* bar = cpg_->verticalScrollBar();
    // Takes one single step per configured wheel line: upward for a positive vertical delta,
    // downward otherwise.
    for (int line = 0; line < lines; ++line)
        bar->triggerAction(event->angleDelta().y() > 0 ? QAbstractSlider::SliderSingleStepSub
                                                       : QAbstractSlider::SliderSingleStepAdd);
    return true;
}

// Cancel, Escape and the window's close button: changes are never thrown away unasked.
void CommunicationEditor::reject()
{
    // Btn_OKClick is passed as the save path, so saving from the prompt runs the same check and
    // write as OK.
    if (context_.mayCloseWithoutSaving(values() != shownValues_, [this] { Btn_OKClick(); }))
        QDialog::reject();
}

} // namespace telvan
