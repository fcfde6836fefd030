#pragma once
// One requirement row of the HUD or the start screen, refreshed from the running state of the
// attempt (the record the win/lose checker publishes every frame).

namespace pigmora {

class WinLoseConditions;

class IWinConditionDisplay {
  public:
    virtual ~IWinConditionDisplay() = default;
    virtual void UpdateProgress(const WinLoseConditions& currentState) = 0;
};

}  // namespace pigmora
