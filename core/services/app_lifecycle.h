#pragma once

#include <QObject>

namespace korvalen {

// The application's lifecycle as services see it. The desktop shell reports the window's state
// (active, inactive, minimised, quitting); tests report it by hand.
class AppLifecycle : public QObject
{
    Q_OBJECT

public:
    enum class State { resumed, inactive, hidden, paused, detached };
    Q_ENUM(State)

    using QObject::QObject;

    [[nodiscard]] State state() const { return m_state; }
    void setState(State state)
    {
        if (state == m_state) {
            return;
        }
        m_state = state;
        Q_EMIT stateChanged(state);
    }

Q_SIGNALS:
    void stateChanged(korvalen::AppLifecycle::State state);

private:
    State m_state = State::resumed;
};

} // namespace korvalen
