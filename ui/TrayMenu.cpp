#include "ui/TrayMenu.h"

#include "app/models/DecisionText.h"
#include "app/state/AppIdentity.h"
#include "ui/Texts.h"

#include <QActionGroup>

namespace tavelle {

TrayMenu::TrayMenu(AppModel& model, UiActions actions, QObject* parent)
    : QObject(parent), model_(model), actions_(std::move(actions)),
      menu_(std::make_unique<QMenu>()) {
    menu_->setTitle(QStringLiteral("Tavelle"));
    icon_.setContextMenu(menu_.get());
    rebuildTimer_.setSingleShot(true);
    rebuildTimer_.setInterval(0);
    connect(&rebuildTimer_, &QTimer::timeout, this, &TrayMenu::rebuild);
    for (auto signal : {&AppModel::isRunningChanged, &AppModel::currentAppChanged,
                        &AppModel::lastDecisionChanged, &AppModel::inputMethodServingChanged})
        connect(&model_, signal, this, &TrayMenu::scheduleRebuild);
    connect(&model_.rulesStore(), &AppRulesStore::rulesChanged, this, &TrayMenu::scheduleRebuild);
    connect(&model_.updater(), &AppUpdater::canCheckForUpdatesChanged, this,
            &TrayMenu::scheduleRebuild);
    connect(menu_.get(), &QMenu::aboutToShow, this, [this] {
        if (rebuildTimer_.isActive())
            rebuild();
    });
    // A left click opens the same menu where the panel does not do so itself.
    connect(&icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        if (r == QSystemTrayIcon::Trigger)
            menu_->popup(QCursor::pos());
    });
    rebuild();
}

// Members are destroyed in reverse order, so the icon goes before the menu, which it uses without
// owning.
TrayMenu::~TrayMenu() = default;

QMenu& TrayMenu::menu() {
    if (rebuildTimer_.isActive())
        rebuild();
    return *menu_;
}

void TrayMenu::scheduleRebuild() {
    if (!rebuildTimer_.isActive())
        rebuildTimer_.start();
}

void TrayMenu::rebuild() {
    rebuildTimer_.stop();
    QMenu& menu = *menu_;
    // clear() deletes the actions but not the submenus, which the menu owns as children.
    const auto submenus = menu.findChildren<QMenu*>(Qt::FindDirectChildrenOnly);
    menu.clear();
    for (QMenu* submenu : submenus)
        submenu->deleteLater();
    auto text = [&menu](const QString& line) {
        QAction* item = menu.addAction(line);
        item->setEnabled(false);
        return item;
    };

    menu.addAction(tr("About Tavelle"), this, [this] { actions_.showAbout(); });
    QAction* settings = menu.addAction(tr("Settings…"), this, [this] { actions_.openSettings(); });
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    // A build without a release feed never checks: the General pane says where updates come from.
    if (!tavelleUpdateFeedUrl.empty()) {
        QAction* updates = menu.addAction(tr("Check for Updates…"), this,
                                          [this] { model_.updater().checkForUpdates(); });
        updates->setEnabled(model_.updater().canCheckForUpdates());
    }
    menu.addSeparator();

    QString status;
    bool typing = false;
    if (model_.isInputMethodSession()) {
        // No key path but the input source's: access to the accessibility bus is no matter.
        typing = model_.isInputMethodServing();
        status = typing ? tr("Typing curly quotes through the Tavelle input source")
                        : tr("Input source not served: IBus is not running");
        text(status);
    } else if (model_.isRunning()) {
        typing = true;
        status = tr("Typing curly quotes");
        text(status);
    } else {
        status = tr("Needs Accessibility access to change quotes");
        text(status);
        // Switching accessibility on changes a lasting desktop setting: only on the user's word.
        menu.addAction(tr("Turn On Accessibility…"), this, [this] { actions_.requestAccess(); });
    }
    if (!model_.isInputMethodSession() && model_.isInputMethodServing())
        text(tr("Also through the Tavelle input source"));
    menu.addSeparator();

    if (const auto& app = model_.currentApp(); app && app->desktopID)
        addQuotePicker(*app);

    QMenu* last = menu.addMenu(tr("Last Decision"));
    for (const QString& line : decisionText::lastDecisionLines(model_.lastDecision()))
        last->addAction(line)->setEnabled(false);
    menu.addSeparator();

    QAction* quit = menu.addAction(tr("Quit Tavelle"), this, [this] { actions_.quit(); });
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    showStatus(typing, status);
}

void TrayMenu::showStatus(bool typing, const QString& status) {
    // The panel shows the icon, dimmed while no quotes are typed, and the status as its tooltip.
    if (typing != typingShown_ || icon_.icon().isNull()) {
        typingShown_ = typing;
        icon_.setIcon(typing ? ui::appIcon() : ui::pausedAppIcon());
    }
    icon_.setToolTip(QStringLiteral("Tavelle – ") + status);
}

void TrayMenu::addQuotePicker(const AppInfo& app) {
    const std::string id = *app.desktopID;
    QMenu* picker = menu_->addMenu(tr("Quotes in %1").arg(QString::fromStdString(app.name)));
    auto* group = new QActionGroup(picker);
    group->setExclusive(true);
    const auto& rules = model_.rulesStore().rules();
    const auto rule = rules.find(id);
    const QuoteMode selected = rule != rules.end() ? rule->second.quoteMode : QuoteMode::automatic;
    for (QuoteMode mode : allCases<QuoteMode>()) {
        QAction* choice = picker->addAction(decisionText::quoteModeWord(mode));
        choice->setCheckable(true);
        choice->setChecked(mode == selected);
        group->addAction(choice);
        // Queued: the menu it sits in is rebuilt by the change.
        connect(
            choice, &QAction::triggered, this,
            [this, mode, id] { model_.rulesStore().setQuoteMode(mode, id); }, Qt::QueuedConnection);
    }
}

} // namespace tavelle
