#pragma once
// The 512 DMX channels side by side, each a column with its level, its channel number and its
// mnemonic: level bars that show what the converter puts out, or faders that a technician drags
// (or turns with the wheel) to play a lighting desk for a converter whose DMX is an input.
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace telvan {

class DmxStrip : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kChannels = 512;
    static constexpr int kColumnWidth = 30;

    explicit DmxStrip(QWidget* parent);

    // Faders take the mouse and the wheel; level bars only show.
    void setFaders(bool faders);
    bool faders() const { return faders_; }
    // The channels that count (the configuration's channel count); the others are drawn greyed.
    void setChannelCount(int channels);
    void setMnemonics(std::vector<QString> mnemonics);
    void setLevels(const std::array<std::uint8_t, kChannels>& levels);
    const std::array<std::uint8_t, kChannels>& levels() const { return levels_; }
    // Sets one channel (1-based) as a drag would.
    void setLevel(int channel, int level);
    // The 1-based channel under a point of the widget, or 0.
    int channelAt(QPoint point) const;
    QString toolTipFor(int channel) const;

    QSize sizeHint() const override;

signals:
    // A fader moved: the levels of every channel.
    void levelsChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;

private:
    QRect barRect(int channel) const;
    void dragTo(QPoint point);

    bool faders_ = false;
    int channelCount_ = kChannels;
    std::vector<QString> mnemonics_;
    std::array<std::uint8_t, kChannels> levels_{};
};

} // namespace telvan
