#pragma once
// The thermal-state indicator: a 9-pixel dot in the state's colour, then its phrase in the caption
// font, dimmed. Used by the panel's header and the dashboard's.
#include <QWidget>

#include "core/model/thermal_state.h"

class QLabel;

namespace kestrune {

class StatusDotWidget : public QWidget {
    Q_OBJECT
public:
    explicit StatusDotWidget(ThermalState state = ThermalState::nominal, QWidget* parent = nullptr);

    // `nothingRead`: no sensor could be read, and the dot is neutral whatever the state.
    void setState(ThermalState state, bool nothingRead = false);
    ThermalState state() const { return state_; }
    bool nothingRead() const { return nothingRead_; }
    QString phrase() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    class Dot;
    void refresh();

    ThermalState state_;
    bool nothingRead_ = false;
    Dot* dot_;
    QLabel* phrase_;
};

}  // namespace kestrune
