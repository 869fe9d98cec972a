#pragma once
// Under the access grids: the bus timing in one line, the list of every problem and the map of
// the data area, all recomputed from the tables as they stand.
#include "analysis/BusTiming.h"
#include "bus/ProbeRules.h"
#include "editors/TableGridModel.h"
#include "files/ModbusAccessFile.h"

#include <QWidget>

#include <map>
#include <optional>

class QLabel;
class QPushButton;
class QTabWidget;

namespace telvan {

class DataMapView;
class ProblemsPanel;

class AccessAnalysisPanel : public QWidget
{
    Q_OBJECT

public:
    AccessAnalysisPanel(const LangStrings& strings, QWidget* parent);

    // Recomputes everything; `shown` is the table on the screen (the other one is hidden).
    // Where Save picture... proposes the file: the configuration's folder and name.
    void setPictureName(const QString& folder, const QString& name)
    {
        pictureFolder_ = folder;
        pictureName_ = name;
    }
    void refresh(AccessTables tables, const CommParameters& parameters, AccessTableKind shown);
    void retranslate();

    // The cells the last refresh found problems in, for the grid of `kind`.
    const std::map<std::pair<int, int>, TableGridModel::CellMark>& marks(AccessTableKind kind) const
    {
        return kind == AccessTableKind::Read ? readMarks_ : writeMarks_;
    }
    const BusTiming& timing() const { return timing_; }

    ProblemsPanel* problemsPanel() const { return problems_; }
    DataMapView* map() const { return map_; }
    QLabel* timingLine() const { return timingLine_; }
    // "Test on the bus...", beside the timing line.
    QPushButton* probeButton() const { return probeButton_; }
    QPushButton* simulateButton() const { return simulateButton_; }
    QPushButton* scanButton() const { return scanButton_; }
    QPushButton* benchButton() const { return benchButton_; }
    // The bytes a probe read from the slaves: the map shows them while the Read table is shown.
    void setReadValues(std::optional<ProbedBytes> values);
    QTabWidget* tabs() const { return tabs_; }
    // Asks where to write the map and writes it.
    void savePictureAs();

private:
    void updateTexts();

    const LangStrings& strings_;
    QLabel* timingLine_;
    QTabWidget* tabs_;
    ProblemsPanel* problems_;
    DataMapView* map_;
    QPushButton* savePicture_;
    QPushButton* probeButton_;
    QPushButton* simulateButton_;
    QPushButton* scanButton_;
    QPushButton* benchButton_;
    std::optional<ProbedBytes> readValues_;
    AccessTableKind shown_ = AccessTableKind::Read;
    QString pictureFolder_;
    QString pictureName_;
    BusTiming timing_;
    std::map<std::pair<int, int>, TableGridModel::CellMark> readMarks_;
    std::map<std::pair<int, int>, TableGridModel::CellMark> writeMarks_;
};

} // namespace telvan
