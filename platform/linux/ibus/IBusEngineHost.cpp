#include "platform/linux/ibus/IBusEngineHost.h"

#include "platform/linux/ibus/InputMethodEngineList.h"
#include "platform/linux/ibus/InputMethodEngines.h"
#include "platform/linux/ibus/InputMethodFocus.h"
#include "platform/linux/ibus/InputMethodKeySource.h"

#include <algorithm>
#include <ibus.h>
#include <optional>
#include <utility>

namespace tavelle {

struct IBusEngineHost::Detail {
    IBusEngineHost& owner;
    InputMethodFocus& focus;
    InputMethodKeySource& keys;
    std::vector<std::string> engineNames;
    IBusBus* bus = nullptr;
    IBusFactory* factory = nullptr;
    bool serving = false;
    unsigned enginesMade = 0;
    unsigned chooseAgainTimer = 0;
    unsigned madeAtServing = 0;

    void connected();
    void disconnected();
    void chooseAgain();
    static IBusEngine* createEngine(IBusFactory* factory, const gchar* name, gpointer data);
};

namespace {

// The one host of this process: IBus makes engines by type, without user data.
IBusEngineHost::Detail* host = nullptr;

// One input context's engine as the typing pipeline reaches it.
class EngineContext final : public InputContext {
public:
    explicit EngineContext(IBusEngine* engine) : engine_(engine) {}

    void commitText(std::string_view text) override {
        // A string_view need not end in a NUL, which the C call relies on, hence the copy.
        const std::string copy(text);
        ibus_engine_commit_text(engine_, ibus_text_new_from_string(copy.c_str()));
    }
    void deleteBeforeCursor(uint32_t count) override {
        // The offset counts from the cursor: a count of 3 gives offset -3 and length 3, the three
        // characters just before it.
        ibus_engine_delete_surrounding_text(engine_, -static_cast<gint>(count), count);
    }
    void forwardKey(uint32_t keyval, uint32_t keycode, uint32_t state) override {
        ibus_engine_forward_key_event(engine_, keyval, keycode, state);
    }
    // No value means the client cannot report its text; an empty text means it can but none is
    // there.
    std::optional<SurroundingText> surroundingText() override {
        if (!(engine_->client_capabilities & IBUS_CAP_SURROUNDING_TEXT))
            return std::nullopt;
        IBusText* text = nullptr;
        guint cursor = 0;
        guint anchor = 0;
        ibus_engine_get_surrounding_text(engine_, &text, &cursor, &anchor);
        SurroundingText surrounding;
        if (text && text->text)
            surrounding.text = text->text;
        surrounding.cursor = cursor;
        surrounding.anchor = anchor;
        return surrounding;
    }
    InputPurpose purpose() override {
        guint purpose = 0;
        guint hints = 0; // ibus 1.5.27 writes both, whatever its documentation says
        ibus_engine_get_content_type(engine_, &purpose, &hints);
        // A number above the last known purpose becomes freeForm instead of being cast to an enum
        // value nobody handles.
        return purpose <= guint(InputPurpose::terminal) ? InputPurpose(purpose)
                                                        : InputPurpose::freeForm;
    }
    std::string clientName() override { return client_; }
    LayoutName layout() override {
        // The layout follows from the engine's name alone; a missing or unknown name gives "us".
        const gchar* name = ibus_engine_get_name(engine_);
        return InputMethodEngines::layoutOf(name ? name : "").value_or(LayoutName{"us", ""});
    }

    void setClient(const gchar* client) { client_ = client ? client : ""; }

private:
    // Not owned: the engine owns this context and deletes it in destroy().
    IBusEngine* engine_;
    std::string client_;
};

// How long after serving the daemon may take to make the engine it started this program for.
constexpr guint chooseAgainMilliseconds = 500;

// The daemon's global engine; empty when it has none (it answers with an error then).
std::string daemonEngine(IBusBus* bus) {
    GDBusConnection* connection = ibus_bus_get_connection(bus);
    if (!connection)
        return {};
    GVariant* reply = g_dbus_connection_call_sync(
        connection, IBUS_SERVICE_IBUS, IBUS_PATH_IBUS, "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", IBUS_INTERFACE_IBUS, "GlobalEngine"), G_VARIANT_TYPE("(v)"),
        G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, nullptr);
    if (!reply)
        return {};
    GVariant* boxed = nullptr;
    g_variant_get(reply, "(v)", &boxed);
    std::string name;
    if (GVariant* inner = boxed ? g_variant_get_variant(boxed) : nullptr) {
        if (IBusSerializable* object = ibus_serializable_deserialize(inner)) {
            if (IBUS_IS_ENGINE_DESC(object))
                if (const gchar* engine = ibus_engine_desc_get_name(IBUS_ENGINE_DESC(object)))
                    name = engine;
            g_object_unref(object);
        }
        g_variant_unref(inner);
    }
    if (boxed)
        g_variant_unref(boxed);
    g_variant_unref(reply);
    return name;
}

// GNOME's current input source: the first of the recently used ones, else the first
// configured; its engine's name where it is an IBus source, else empty. Nullopt where GNOME
// keeps no sources (not installed, or never set up).
std::optional<std::string> sessionInputSource() {
    constexpr const char* schemaId = "org.gnome.desktop.input-sources";
    GSettingsSchemaSource* schemas = g_settings_schema_source_get_default();
    GSettingsSchema* schema =
        schemas ? g_settings_schema_source_lookup(schemas, schemaId, TRUE) : nullptr;
    if (!schema)
        return std::nullopt;
    std::vector<const char*> keys;
    for (const char* key : {"mru-sources", "sources"})
        if (g_settings_schema_has_key(schema, key))
            keys.push_back(key);
    g_settings_schema_unref(schema);
    GSettings* settings = g_settings_new(schemaId);
    std::optional<std::string> current;
    for (const char* key : keys) {
        GVariant* sources = g_settings_get_value(settings, key);
        if (g_variant_is_of_type(sources, G_VARIANT_TYPE("a(ss)")) &&
            g_variant_n_children(sources) > 0) {
            const gchar* type = nullptr;
            const gchar* id = nullptr;
            g_variant_get_child(sources, 0, "(&s&s)", &type, &id);
            current = type && id && g_strcmp0(type, "ibus") == 0 ? id : "";
            g_variant_unref(sources);
            break;
        }
        g_variant_unref(sources);
    }
    g_object_unref(settings);
    return current;
}

} // namespace

} // namespace tavelle

// The GObject type of Tavelle's engine, in C as GObject wants it.
struct TavelleEngine {
    // Must stay the first member: GObject and the casts below treat a pointer to the engine as a
    // pointer to its parent.
    IBusEngine parent;
    tavelle::EngineContext* context;
};
struct TavelleEngineClass {
    IBusEngineClass parent;
};

G_DEFINE_TYPE(TavelleEngine, tavelle_engine, IBUS_TYPE_ENGINE)

namespace {

using tavelle::host;

// Valid only until destroy() has run, which sets the context to null.
tavelle::EngineContext& contextOf(IBusEngine* engine) {
    return *reinterpret_cast<TavelleEngine*>(engine)->context;
}

void focusIn(IBusEngine* engine) {
    // The daemon hands the global engine on from field to field, with the text IBus keeps of
    // the field before: forgotten, and the new field asked for its own.
    IBUS_ENGINE_CLASS(tavelle_engine_parent_class)
        ->set_surrounding_text(engine, ibus_text_new_from_static_string(""), 0, 0);
    ibus_engine_get_surrounding_text(engine, nullptr, nullptr, nullptr);
    if (!host)
        return;
    host->focus.focusIn(contextOf(engine));
    host->keys.caretMoved();
}

void focusOut(IBusEngine* engine) {
    if (!host)
        return;
    host->focus.focusOut(contextOf(engine));
    host->keys.caretMoved();
}

// TRUE tells IBus the key was used up; FALSE leaves it to the client.
gboolean processKeyEvent(IBusEngine* engine, guint keyval, guint keycode, guint state) {
    if (!host)
        return FALSE;
    // A client may send keys without having told us of its focus.
    if (host->focus.context() != &contextOf(engine)) {
        host->focus.focusIn(contextOf(engine));
        host->keys.caretMoved();
    }
    return host->keys.processKey(keyval, keycode, state) ? TRUE : FALSE;
}

void focusInId(IBusEngine* engine, const gchar* path, const gchar* client) {
    // Stored before focusIn(), so that whoever is told of the focus can already ask for the
    // client's name.
    contextOf(engine).setClient(client);
    IBUS_ENGINE_CLASS(tavelle_engine_parent_class)->focus_in_id(engine, path, client);
    focusIn(engine);
}

void enable(IBusEngine* engine) {
    // Asks the client to report the text around the caret from now on.
    ibus_engine_get_surrounding_text(engine, nullptr, nullptr, nullptr);
}

void reset(IBusEngine*) {
    if (host)
        host->keys.clientReset();
}

void destroy(IBusObject* object) {
    auto* engine = reinterpret_cast<TavelleEngine*>(object);
    // Destruction may be run more than once on an object; the null context makes a repeat skip
    // this part. The focus object is told first, while the context it was given still exists.
    if (engine->context) {
        if (host)
            host->focus.focusOut(*engine->context);
        delete engine->context;
        engine->context = nullptr;
    }
    IBUS_OBJECT_CLASS(tavelle_engine_parent_class)->destroy(object);
}

} // namespace

static void tavelle_engine_init(TavelleEngine* engine) {
    engine->context = new tavelle::EngineContext(&engine->parent);
}

static void tavelle_engine_class_init(TavelleEngineClass* klass) {
    IBusEngineClass* engine = IBUS_ENGINE_CLASS(klass);
    engine->process_key_event = processKeyEvent;
    engine->focus_in = focusIn;
    engine->focus_out = focusOut;
    engine->focus_in_id = focusInId;
    engine->enable = enable;
    // Being disabled counts as losing the focus.
    engine->disable = focusOut;
    engine->reset = reset;
    IBUS_OBJECT_CLASS(klass)->destroy = destroy;
}

namespace tavelle {

IBusEngine* IBusEngineHost::Detail::createEngine(IBusFactory* factory, const gchar* name,
                                                 gpointer data) {
    auto* detail = static_cast<Detail*>(data);
    if (!name || std::find(detail->engineNames.begin(), detail->engineNames.end(), name) ==
                     detail->engineNames.end())
        return nullptr;
    ++detail->enginesMade;
    static unsigned serial = 0;
    const std::string path = "/org/tavelle/Tavelle/InputMethod/Engine/" + std::to_string(++serial);
    GObject* engine = static_cast<GObject*>(g_object_new(
        tavelle_engine_get_type(), "engine-name", name, "object-path", path.c_str(), "connection",
        ibus_service_get_connection(IBUS_SERVICE(factory)), "has-focus-id", TRUE, nullptr));
    return IBUS_ENGINE(engine);
}

void IBusEngineHost::Detail::connected() {
    if (factory)
        return;
    GDBusConnection* connection = ibus_bus_get_connection(bus);
    if (!connection)
        return;
    factory = ibus_factory_new(connection);
    g_object_ref_sink(factory);
    // Made here rather than by type, so that the daemon tells each engine which client it
    // serves (focus ids).
    g_signal_connect(factory, "create-engine", G_CALLBACK(createEngine), this);
    const std::string component(InputMethodEngines::componentName);
    const guint reply = ibus_bus_request_name(bus, component.c_str(), 0);
    serving = reply == IBUS_BUS_REQUEST_NAME_REPLY_PRIMARY_OWNER ||
              reply == IBUS_BUS_REQUEST_NAME_REPLY_ALREADY_OWNER;
    if (!serving) {
        g_warning("IBus: another program serves %s", component.c_str());
        return;
    }
    if (owner.onServingChanged)
        owner.onServingChanged(true);
    // Where the daemon started this program for a chosen engine, it makes that engine now;
    // where Tavelle was started again, the daemon and the desktop still show its engine as
    // chosen but nobody chooses it again.
    madeAtServing = enginesMade;
    if (chooseAgainTimer)
        g_source_remove(chooseAgainTimer);
    chooseAgainTimer = g_timeout_add(
        chooseAgainMilliseconds,
        +[](gpointer data) {
            auto* detail = static_cast<Detail*>(data);
            detail->chooseAgainTimer = 0;
            if (detail->serving && detail->enginesMade == detail->madeAtServing)
                detail->chooseAgain();
            return gboolean(G_SOURCE_REMOVE);
        },
        this);
}

void IBusEngineHost::Detail::chooseAgain() {
    const std::optional<std::string> session = sessionInputSource();
    const std::optional<std::string> name = InputMethodEngines::toChooseAgain(
        daemonEngine(bus), session ? std::optional<std::string_view>(*session) : std::nullopt,
        owner.rememberedEngine ? owner.rememberedEngine() : std::string(), engineNames);
    if (!name) {
        if (owner.onChosenAgain)
            owner.onChosenAgain(std::nullopt);
        return;
    }
    // Asynchronous: the daemon makes the engine by calling this process back.
    ibus_bus_set_global_engine_async(
        bus, name->c_str(), -1, nullptr,
        +[](GObject* bus, GAsyncResult* result, gpointer data) {
            auto* name = static_cast<std::string*>(data);
            const gboolean chosen =
                ibus_bus_set_global_engine_async_finish(IBUS_BUS(bus), result, nullptr);
            if (!chosen)
                g_warning("IBus: could not choose %s again", name->c_str());
            else if (host && host->owner.onChosenAgain)
                host->owner.onChosenAgain(*name);
            delete name;
        },
        new std::string(*name));
}

void IBusEngineHost::Detail::disconnected() {
    if (chooseAgainTimer)
        g_source_remove(chooseAgainTimer);
    chooseAgainTimer = 0;
    if (std::exchange(serving, false) && owner.onServingChanged)
        owner.onServingChanged(false);
    if (factory) {
        ibus_object_destroy(IBUS_OBJECT(factory));
        g_object_unref(factory);
        factory = nullptr;
    }
}

IBusEngineHost::IBusEngineHost(InputMethodFocus& focus, InputMethodKeySource& keys,
                               std::vector<std::string> engineNames)
    : detail_(std::make_unique<Detail>(Detail{*this, focus, keys, std::move(engineNames)})) {}

IBusEngineHost::~IBusEngineHost() {
    if (detail_->chooseAgainTimer)
        g_source_remove(detail_->chooseAgainTimer);
    detail_->chooseAgainTimer = 0;
    if (detail_->bus) {
        g_signal_handlers_disconnect_by_data(detail_->bus, detail_.get());
        detail_->disconnected();
        g_object_unref(detail_->bus);
    }
    if (host == detail_.get())
        host = nullptr;
}

bool IBusEngineHost::start() {
    if (detail_->bus)
        return true;
    if (host)
        return false;
    ibus_init();
    detail_->bus = ibus_bus_new();
    if (!detail_->bus)
        return false;
    host = detail_.get();
    g_signal_connect_swapped(detail_->bus, "connected",
                             G_CALLBACK(+[](Detail* d) { d->connected(); }), detail_.get());
    g_signal_connect_swapped(detail_->bus, "disconnected",
                             G_CALLBACK(+[](Detail* d) { d->disconnected(); }), detail_.get());
    // Every choice of a global engine, the user's and the desktop's, Tavelle's engines or not.
    ibus_bus_set_watch_ibus_signal(detail_->bus, TRUE);
    g_signal_connect(detail_->bus, "global-engine-changed",
                     G_CALLBACK(+[](IBusBus*, const gchar* name, Detail* d) {
                         if (name && d->owner.onGlobalEngineChanged)
                             d->owner.onGlobalEngineChanged(name);
                     }),
                     detail_.get());
    if (ibus_bus_is_connected(detail_->bus))
        detail_->connected();
    return true;
}

std::vector<std::string> IBusEngineHost::defaultEngineNames() {
    return {std::begin(inputMethodEngineNames), std::end(inputMethodEngineNames)};
}

bool IBusEngineHost::isServing() const {
    return detail_->serving;
}

} // namespace tavelle
