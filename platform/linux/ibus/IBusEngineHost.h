#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavelle {

class InputMethodFocus;
class InputMethodKeySource;

// Serves Tavelle's engines to the IBus daemon of the session from this process: registers the
// engine factory and takes the component's name, so the daemon sends the keys of every field
// whose input source is a Tavelle engine here. Follows the daemon when it starts or restarts
// later. Runs on the GLib main loop (Qt's event loop runs it). One per process.
class IBusEngineHost {
public:
    // engineNames: those of the component file (InputMethodEngineList.h) unless told others.
    IBusEngineHost(InputMethodFocus& focus, InputMethodKeySource& keys,
                   std::vector<std::string> engineNames = defaultEngineNames());
    ~IBusEngineHost();
    IBusEngineHost(const IBusEngineHost&) = delete;
    IBusEngineHost& operator=(const IBusEngineHost&) = delete;

    // Connects to the daemon now or whenever it appears; false when IBus cannot be used at all.
    bool start();
    // The daemon knows our engines: a field can choose one now.
    bool isServing() const;
    // Called on the main loop when isServing() changes (the daemon came or went).
    std::function<void(bool)> onServingChanged;
    // Called once, after serving anew, the choice is settled (Tavelle had stopped and was
    // started again, or the daemon had): the engine chosen again, or nullopt where none was to
    // be chosen.
    std::function<void(const std::optional<std::string>& engine)> onChosenAgain;
    // The daemon's global engine became `engine` (any engine, not only Tavelle's).
    std::function<void(const std::string& engine)> onGlobalEngineChanged;
    // The engine remembered from the user's last choice; asked when choosing again.
    std::function<std::string()> rememberedEngine;

    static std::vector<std::string> defaultEngineNames();

    struct Detail;

private:
    std::unique_ptr<Detail> detail_;
};

} // namespace tavelle
