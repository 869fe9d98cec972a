#pragma once
// The lines of a probe pass, a rule each: what the rule asks (row, mnemonic, slave, function,
// address, count) and what came back (status, round trip, values), coloured by its status. The
// values of a write rule are what it sends, and the user may edit them before a pass.
#include "bus/ModbusProbe.h"
#include "bus/ProbeRules.h"
#include "bus/RegisterDecoding.h"
#include "lang/TextTable.h"

#include <QAbstractTableModel>
#include <QColor>

#include <optional>
#include <vector>

namespace telvan {

// The colour of a rule's line by how its request went, in the probe and the bench run alike:
// green answered, orange timed out, grey not sent, red failed.
QColor statusColour(ProbeStatus status);

class ProbeResultsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { Row, Mnemonic, Slave, Function, Address, Count, Status, Time, Values, Columns };

    ProbeResultsModel(const LangStrings& strings, QObject* parent);

    // The rules of a pass; a write rule's values start as they lie in `writeArea`.
    void setRules(std::vector<ProbeRule> rules, const DataBytes& writeArea);
    const std::vector<ProbeRule>& rules() const { return rules_; }
    // Forgets the last pass's outcomes (the values edited for writes stay).
    void clearOutcomes();
    void setOutcome(std::size_t index, const RuleOutcome& outcome);
    // `base` with each edited write value placed at its rule's Position; nothing when a value
    // cannot be read, and those values are marked.
    std::optional<DataBytes> writeArea(const DataBytes& base);
    // The whole value list of a line, which its cell may cut.
    QString details(int row) const;
    // A register rule's reading in every interpretation, once it answered.
    std::optional<RegisterDecoding> decoding(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    struct Line
    {
        std::optional<RuleOutcome> outcome;
        QString values;
        bool edited = false;
        bool unreadable = false;
    };
    bool editable(int row) const;
    QString text(int row, int column) const;

    const LangStrings& strings_;
    std::vector<ProbeRule> rules_;
    std::vector<Line> lines_;
};

} // namespace telvan
