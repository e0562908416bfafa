/*
 * Builds and drives the UI layer that shows promotions and forms: a banner, a full-screen ad with
 * procedural art, the consent and privacy forms, the ad inspector, and the trophy and ranking
 * view. Create builds the whole widget tree once, hidden, and stores handles to it in the overlay.
 * From then on LateUpdate polls HouseAds and LocalAchievements through Sync and copies their state
 * into the widgets. Input goes the other way: button listeners just call those two objects, and
 * the visible result follows at a later Sync. Remembered ids and flags limit repainting and focus
 * changes to real transitions.
 */
#include "content/outreach/HouseAdsOverlay.h"

#include "game/outreach/LocalAchievements.h"
#include "content/outreach/Outreach.h"
#include "game/menu/RunButton.h"
#include "platform/services/ServicesSystem.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/services/HouseAds.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiBuilder.h"

#include <algorithm>
#include <cmath>

namespace lap::outreach {

using namespace lap::ui;
using Image = lap::ui::Image;

namespace {

// The checker pattern lays the pieces out as two rows of six (i % 6 and i / 6), so this count and
// that arithmetic have to change together.
constexpr int kArtPieces = 12;
constexpr Vector2 kCard{1280.0f, 760.0f};
// Also the coordinate space of animateArt, which takes its width and height from here. At 1200
// wide it leaves 40 units on each side of the 1280 card.
constexpr Vector2 kArt{1200.0f, 230.0f};  // the animated band between the header and the headline
// With a band height of 230 the art covers 180 to 410 below the card's top, just clear of the
// headline, which starts at 415.
constexpr float kArtTop = -180.0f;          // its top edge below the card's top

Color withAlpha(Color c, float a) {
    c.a = a;
    return c;
}

// A modal layer: a scrim over the whole screen that takes every touch, and a centred card.
GameObject* modal(GameObject& canvas, const char* name, Vector2 cardSize, GameObject** card) {
    // Returns the root, which the sync methods switch on and off, and hands the card back through
    // the out parameter for the caller to fill. The root is already inactive when the caller adds
    // its widgets, so looking components up below it has to include inactive objects.
    GameObject* root = CreateUiObject(canvas, name, Place::Fill());
    Image* scrim = root->AddComponent<Image>();
    scrim->color = style::scrim;
    Image* panel = CreatePanel(*root, std::string(name) + "Card", Place::At({0.5f, 0.5f}, {0, 0}, cardSize), style::surface);
    panel->shadowColor = Color(0.0f, 0.0f, 0.0f, style::e3.alpha);
    panel->shadowOffset = {0.0f, -style::e3.offsetY};
    panel->shadowBlur = style::e3.blur;
    *card = &panel->gameObject();
    root->SetActive(false);
    return root;
}

// Focus stays inside a form: its buttons point at each other and nowhere else.
void chain(std::initializer_list<Button*> buttons) {
    // Needs at least one button, because front() is called below. The order given is the
    // left-to-right order: in chain({close, cta}) the call to action's left is close and close's
    // right is the call to action. The ends point to null, so focus doesn't wrap around, and the
    // first button gets autoFocus.
    std::vector<Button*> b(buttons);
    for (size_t i = 0; i < b.size(); ++i) {
        b[i]->navigation.mode = Navigation::Mode::Explicit;
        b[i]->navigation.selectOnLeft = i > 0 ? b[i - 1] : nullptr;
        b[i]->navigation.selectOnRight = i + 1 < b.size() ? b[i + 1] : nullptr;
        b[i]->navigation.selectOnUp = nullptr;
        b[i]->navigation.selectOnDown = nullptr;
    }
    b.front()->autoFocus = true;
}

}  // namespace

// Creates the widgets and fills the overlay's handles, keeping nothing itself. Each listener
// captures the overlay by reference and reads its house or achievements pointer at the moment of
// the click, so a null pointer turns the click into a no-op.
struct OverlayBuilder {
    static void build(HouseAdsOverlay& o, GameObject& canvas) {
        buildBanner(o, canvas);
        buildFullScreen(o, canvas);
        buildForms(o, canvas);
    }

    static void buildBanner(HouseAdsOverlay& o, GameObject& canvas) {
        // The Fill placement is provisional: syncBanner sets anchors, pivot and height once it
        // knows which screen edge the banner belongs to.
        GameObject* b = CreateUiObject(canvas, "BannerAd", Place::Fill());
        Image* bg = b->AddComponent<Image>();
        bg->useGradient = true;
        bg->gradientAngle = 0.0f;
        // A thin accent rule along the edge that faces the game.
        Image* rule = CreateImage(*b, "BannerRule", Place::Fill(), style::accent);
        rule->raycastTarget = false;
        bg->shadowColor = Color(0.0f, 0.0f, 0.0f, style::e1.alpha);
        bg->shadowBlur = style::e1.blur;
        Button* press = b->AddComponent<Button>();
        press->navigation.mode = Navigation::Mode::None;  // a banner never takes focus from the menu
        press->targetGraphic = Ref<Graphic>(bg);
        press->onClick.AddListener([&o] {
            // Asks for the banner again at click time instead of capturing an id, so the click is
            // counted for whatever is shown now and does nothing if the banner has gone.
            if (o.house != nullptr && o.house->shownBanner() != nullptr) o.house->ClickBanner(o.house->shownBanner()->id);
        });
        Image* chip = CreateImage(*b, "AdChip", Place::At({0.0f, 0.5f}, {32, 0}, {72, 40}, {0.0f, 0.5f}), style::gold);
        chip->shape = ShapeKind::RoundedRect;
        chip->cornerRadius = style::radiusChip;
        chip->raycastTarget = false;
        CreateText(chip->gameObject(), "Text", "AD", style::caption, Place::Fill(), TextAnchor::MiddleCenter, style::onAccent)->fontSize = 24;
        // The horizontal insets keep the text between its neighbours: the chip ends at 32 + 72 =
        // 104 from the left, and the call to action reaches 32 + 440 = 472 in from the right,
        // against insets of 128 and 560.
        Text* head = CreateText(*b, "BannerHeadline", "", style::title, Place::Fill(128, 50, 560, 6), TextAnchor::MiddleLeft);
        head->fontSize = 44;
        head->bestFit = true;
        head->minFontSize = 28;
        Text* body = CreateText(*b, "BannerBody", "", style::body, Place::Fill(128, 8, 560, 64), TextAnchor::MiddleLeft, style::text2);
        body->fontSize = 30;
        body->bestFit = true;
        body->minFontSize = 22;
        Image* cta = CreateImage(*b, "BannerCta", Place::At({1.0f, 0.5f}, {-32, 0}, {440, 76}, {1.0f, 0.5f}));
        cta->shape = ShapeKind::RoundedRect;
        cta->cornerRadius = style::radiusButton;
        // The call to action is only a picture of a button. With raycasts off here and on the chip
        // and rule, a touch on them falls to the banner, whose one Button handles the click.
        cta->raycastTarget = false;
        Text* ctaText = CreateText(cta->gameObject(), "Text", "", style::buttonLabel, Place::Fill(12, 4, 12, 4), TextAnchor::MiddleCenter,
                                   style::onAccent);
        ctaText->fontSize = 34;
        ctaText->bestFit = true;
        ctaText->minFontSize = 20;
        b->SetActive(false);
        o.banner_ = b;
        o.bannerBg_ = bg;
        o.bannerCta_ = cta;
        o.bannerRule_ = rule;
        o.bannerHeadline_ = head;
        o.bannerBody_ = body;
        o.bannerCtaText_ = ctaText;
    }

    static void buildFullScreen(HouseAdsOverlay& o, GameObject& canvas) {
        GameObject* card = nullptr;
        GameObject* root = modal(canvas, "AdFullScreen", kCard, &card);
        root->GetComponent<Image>()->color = withAlpha(style::bg, 0.94f);
        Image* cardBg = card->GetComponent<Image>();
        cardBg->useGradient = true;
        cardBg->gradientAngle = 90.0f;
        // A soft glow of the creative's accent behind the art: nested pills of low opacity.
        GameObject* glow = CreateUiObject(*card, "AdGlow", Place::At({0.5f, 1.0f}, {0, kArtTop}, kArt, {0.5f, 1.0f}));
        // Layer 0 is 1040 by 220 and layer 9 is 320 by 58, all on one centre, so the low opacities
        // pile up towards the middle. At the 0.028 alpha that syncFullScreen gives each layer, ten
        // of them blend to about 0.25 in the centre. They stay clear until an ad supplies its
        // accent colour.
        for (int i = 0; i < 10; ++i) {
            const float k = static_cast<float>(i);
            Image* layer = CreateImage(*glow, "Layer" + std::to_string(i), Place::At({0.5f, 0.5f}, {0, 0}, {1040 - 80 * k, 220 - 18 * k}),
                                       Color::clear());
            layer->shape = ShapeKind::RoundedRect;
            layer->cornerRadius = (220.0f - 18.0f * k) * 0.45f;  // under half the height: an exact pill leaves a seam
            layer->raycastTarget = false;
            o.glow_.push_back(layer);
        }
        // The art: procedural shapes moved every frame, inside the card's top part.
        GameObject* art = CreateUiObject(*card, "AdArt", Place::At({0.5f, 1.0f}, {0, kArtTop}, kArt, {0.5f, 1.0f}));
        // Anchored to the band's lower left corner, so animateArt can place pieces directly in
        // 0..1200 by 0..230 coordinates. Size, colour and shape here are placeholders until an ad
        // is shown.
        for (int i = 0; i < kArtPieces; ++i) {
            Image* piece = CreateImage(*art, "Piece" + std::to_string(i), Place::At({0.0f, 0.0f}, {0, 0}, {40, 40}));
            piece->raycastTarget = false;
            o.artPieces_.push_back(piece);
        }
        Image* chip = CreateImage(*card, "AdChip", Place::At({0.0f, 1.0f}, {32, -32}, {292, 48}, {0.0f, 1.0f}), style::gold);
        chip->shape = ShapeKind::RoundedRect;
        chip->cornerRadius = style::radiusChip;
        chip->raycastTarget = false;
        CreateText(chip->gameObject(), "Text", "ADVERTISEMENT", style::caption, Place::Fill(16, 0, 16, 0), TextAnchor::MiddleCenter,
                   style::onAccent)
            ->fontSize = 24;
        Text* head = CreateText(*card, "AdHeadline", "", style::title, Place::At({0.5f, 1.0f}, {0, -415}, {1160, 96}, {0.5f, 1.0f}));
        head->fontSize = 80;
        head->bestFit = true;
        head->minFontSize = 40;
        head->outlineWidth = style::textOutlineWidth;
        Text* body = CreateText(*card, "AdBody", "", style::body, Place::At({0.5f, 1.0f}, {0, -508}, {1180, 76}, {0.5f, 1.0f}),
                                TextAnchor::MiddleCenter, style::text2);
        body->fontSize = 38;
        body->bestFit = true;
        body->minFontSize = 26;
        Button* cta = CreateButton(*card, "AdCallToAction", "PLAY", Place::At({0.5f, 0.0f}, {0, 44}, {600, 110}, {0.5f, 0.0f}), true);
        cta->onClick.AddListener([&o] {
            if (o.house != nullptr) o.house->ClickFullScreen();
        });
        // Countdown ring and the close / skip button, top right.
        Image* ringBack = CreateImage(*card, "AdCountdownBack", Place::At({1.0f, 1.0f}, {-40, -40}, {96, 96}, {1.0f, 1.0f}),
                                      withAlpha(style::text, 0.15f));
        ringBack->shape = ShapeKind::Ring;
        ringBack->ringThickness = 8.0f;
        ringBack->raycastTarget = false;
        // The ring and the countdown number are both children of the faint back ring.
        // syncFullScreen relies on that: it hides all three by deactivating the ring's parent.
        Image* ring = CreateImage(ringBack->gameObject(), "AdCountdown", Place::Fill(), style::gold);
        ring->shape = ShapeKind::Ring;
        ring->ringThickness = 8.0f;
        ring->type = ImageType::Filled;
        ring->fillMethod = FillMethod::Radial360;
        ring->fillOrigin = 2;
        ring->raycastTarget = false;
        Text* count = CreateText(ringBack->gameObject(), "AdCountdownText", "", style::hudClock, Place::Fill(), TextAnchor::MiddleCenter);
        count->fontSize = 40;
        // Sits to the left of the countdown: the ring takes 40 to 136 from the card's right edge
        // and this button 156 to 376.
        Button* close = CreateButton(*card, "AdCloseButton", "CLOSE", Place::At({1.0f, 1.0f}, {-156, -44}, {220, 88}, {1.0f, 1.0f}));
        close->onClick.AddListener([&o] {
            if (o.house != nullptr) o.house->CloseFullScreen();
        });
        close->gameObject().AddComponent<game::RunButton>()->onCover = true;  // the back key skips or closes, once it is there
        Text* note = CreateText(*card, "AdRewardNote", "", style::caption,
                                Place::At({0.0f, 1.0f}, {32, -100}, {760, 44}, {0.0f, 1.0f}), TextAnchor::MiddleLeft, style::text2);
        // Progress of the promotion along the bottom edge.
        Image* bar = CreateImage(*card, "AdProgress", Place::At({0.5f, 0.0f}, {0, 20}, {1200, 10}, {0.5f, 0.0f}));
        bar->shape = ShapeKind::RoundedRect;
        bar->cornerRadius = 5.0f;
        bar->type = ImageType::Filled;
        bar->fillMethod = FillMethod::Horizontal;
        bar->raycastTarget = false;
        chain({close, cta});
        o.full_ = root;
        o.cardBg_ = cardBg;
        o.ctaBg_ = cta->GetComponent<Image>();
        o.ring_ = ring;
        o.progress_ = bar;
        o.headline_ = head;
        o.body_ = body;
        // The modal root is inactive by now, so a lookup without includeInactive could miss the
        // label.
        o.ctaText_ = cta->GetComponentInChildren<Text>(/*includeInactive=*/true);
        o.cta_ = cta;
        o.countdown_ = count;
        o.rewardNote_ = note;
        o.close_ = close;
        o.closeText_ = close->GetComponentInChildren<Text>(/*includeInactive=*/true);
        o.art_ = art;
    }

    static void buildForms(HouseAdsOverlay& o, GameObject& canvas) {
        // Consent, asked once.
        GameObject* card = nullptr;
        // The card pointer is reused for every form below. Each modal call overwrites it, so a
        // form's widgets must all be created before the next modal call.
        GameObject* consent = modal(canvas, "ConsentForm", {1160, 640}, &card);
        CreateText(*card, "Title", "YOUR PRIVACY", style::title, Place::At({0.5f, 1.0f}, {0, -56}, {1000, 90}, {0.5f, 1.0f}));
        CreateText(*card, "Body",
                   "Lapline shows ads for its own tracks and features. May we tailor them to how you play? "
                   "Either way the game stays the same, and you can change this any time under Settings, Privacy.",
                   style::body, Place::At({0.5f, 1.0f}, {0, -170}, {1000, 240}, {0.5f, 1.0f}), TextAnchor::UpperCenter, style::text2);
        Button* accept = CreateButton(*card, "ConsentAccept", "TAILOR ADS", Place::At({0.5f, 0.0f}, {-260, 64}, {460, 120}, {0.5f, 0.0f}), true);
        Button* refuse = CreateButton(*card, "ConsentRefuse", "NO, THANKS", Place::At({0.5f, 0.0f}, {260, 64}, {460, 120}, {0.5f, 0.0f}));
        // This form has no close button and, unlike the other modals, no RunButton for the back
        // key. It offers just these two answers, and syncForms hides it once HouseAds reports it
        // closed.
        accept->onClick.AddListener([&o] {
            if (o.house) o.house->AnswerConsent(true);
        });
        refuse->onClick.AddListener([&o] {
            if (o.house) o.house->AnswerConsent(false);
        });
        chain({accept, refuse});
        o.consent_ = consent;
        o.consentAccept_ = accept;

        // Privacy options: change the answer.
        GameObject* privacy = modal(canvas, "PrivacyForm", {1160, 600}, &card);
        CreateText(*card, "Title", "PRIVACY OPTIONS", style::title, Place::At({0.5f, 1.0f}, {0, -56}, {1000, 90}, {0.5f, 1.0f}));
        Text* status = CreateText(*card, "Status", "", style::body, Place::At({0.5f, 1.0f}, {0, -180}, {1000, 120}, {0.5f, 1.0f}),
                                  TextAnchor::UpperCenter, style::text2);
        Button* tailor = CreateButton(*card, "PrivacyTailor", "TAILOR ADS", Place::At({0.5f, 0.0f}, {-360, 64}, {320, 120}, {0.5f, 0.0f}));
        Button* plain = CreateButton(*card, "PrivacyNoTailor", "DON'T TAILOR", Place::At({0.5f, 0.0f}, {0, 64}, {360, 120}, {0.5f, 0.0f}));
        Button* keep = CreateButton(*card, "PrivacyClose", "CLOSE", Place::At({0.5f, 0.0f}, {360, 64}, {320, 120}, {0.5f, 0.0f}), true);
        tailor->onClick.AddListener([&o] {
            if (o.house) o.house->AnswerPrivacyForm(true);
        });
        plain->onClick.AddListener([&o] {
            if (o.house) o.house->AnswerPrivacyForm(false);
        });
        keep->onClick.AddListener([&o] {
            // An empty optional tells HouseAds that the form was left without choosing, as
            // distinct from true or false.
            if (o.house) o.house->AnswerPrivacyForm(std::nullopt);
        });
        chain({keep, tailor, plain});
        keep->gameObject().AddComponent<game::RunButton>()->onCover = true;
        o.privacy_ = privacy;
        o.privacyStatus_ = status;
        o.privacyClose_ = keep;

        // The ad inspector.
        GameObject* inspector = modal(canvas, "AdInspector", {1400, 820}, &card);
        CreateText(*card, "Title", "AD INSPECTOR", style::title, Place::At({0.5f, 1.0f}, {0, -48}, {1200, 90}, {0.5f, 1.0f}));
        Text* lines = CreateText(*card, "Lines", "", style::body, Place::Fill(64, 180, 64, 160), TextAnchor::UpperLeft, style::text2);
        lines->fontSize = 32;
        Button* inspClose = CreateButton(*card, "InspectorClose", "CLOSE", Place::At({0.5f, 0.0f}, {0, 48}, {360, 110}, {0.5f, 0.0f}), true);
        inspClose->onClick.AddListener([&o] {
            if (o.house) o.house->CloseInspector();
        });
        chain({inspClose});
        inspClose->gameObject().AddComponent<game::RunButton>()->onCover = true;
        o.inspector_ = inspector;
        o.inspectorText_ = lines;
        o.inspectorClose_ = inspClose;

        // Trophies and ranking.
        GameObject* view = modal(canvas, "AchievementsView", {1320, 900}, &card);
        Text* title = CreateText(*card, "Title", "", style::title, Place::At({0.5f, 1.0f}, {0, -48}, {1200, 90}, {0.5f, 1.0f}));
        // Nine rows (the ranking has eight tracks and free style): a mark, a title, a detail.
        for (int i = 0; i < 9; ++i) {
            GameObject* row = CreateUiObject(*card, "Row" + std::to_string(i),
                                             Place::At({0.5f, 1.0f}, {0, -160.0f - 64.0f * static_cast<float>(i)}, {1160, 60}, {0.5f, 1.0f}));
            Image* band = row->AddComponent<Image>();
            band->shape = ShapeKind::RoundedRect;
            band->cornerRadius = style::radiusChip;
            band->color = i % 2 == 0 ? withAlpha(style::surface2, 0.6f) : Color::clear();
            band->raycastTarget = false;
            Text* mark = CreateText(*row, "Mark", "", style::body, Place::At({0.0f, 0.5f}, {20, 0}, {48, 56}, {0.0f, 0.5f}));
            Text* rowTitle = CreateText(*row, "Title", "", style::body, Place::At({0.0f, 0.5f}, {80, 0}, {420, 56}, {0.0f, 0.5f}),
                                     TextAnchor::MiddleLeft);
            rowTitle->face = FontFace::Bold;
            rowTitle->fontSize = 32;
            Text* detail = CreateText(*row, "Detail", "", style::body, Place::At({0.0f, 0.5f}, {500, 0}, {640, 56}, {0.0f, 0.5f}),
                                      TextAnchor::MiddleLeft, style::text2);
            detail->fontSize = 30;
            detail->bestFit = true;
            detail->minFontSize = 22;
            // Kept in display order: syncAchievements matches rows to entries by index.
            o.rows_.push_back({row, mark, rowTitle, detail});
        }
        Button* achClose = CreateButton(*card, "AchievementsClose", "CLOSE", Place::At({0.5f, 0.0f}, {0, 48}, {360, 110}, {0.5f, 0.0f}), true);
        achClose->onClick.AddListener([&o] {
            if (o.achievements) o.achievements->Close();
        });
        chain({achClose});
        achClose->gameObject().AddComponent<game::RunButton>()->onCover = true;
        o.achievementsView_ = view;
        o.achievementsTitle_ = title;
        o.achievementsClose_ = achClose;
    }
};

// Either service pointer may be null; the matching widgets then stay hidden, since every use
// checks first. Both are set before the tree is built, and the whole setup runs between
// BeginConstruction and EndConstruction, which must stay paired. The overlay keeps the plain
// pointers and never deletes the objects behind them.
HouseAdsOverlay* HouseAdsOverlay::Create(Engine& engine, HouseAds* house, LocalAchievements* achievements) {
    engine.BeginConstruction();
    GameObject* canvas = CreateCanvas(engine.keptScene(), "OutreachOverlay", kOverlayOrder);
    HouseAdsOverlay* o = canvas->AddComponent<HouseAdsOverlay>();
    o->house = house;
    o->achievements = achievements;
    OverlayBuilder::build(*o, *canvas);
    engine.EndConstruction();
    return o;
}

// A null widget is skipped, so callers can pass the result of a handle's get() without checking
// it.
void HouseAdsOverlay::setText(Text* t, std::string_view s) {
    // Compared first: a steady frame writes (and allocates) nothing.
    if (t != nullptr && t->text != s) t->text.assign(s.data(), s.size());
}

void HouseAdsOverlay::LateUpdate() { Sync(); }

void HouseAdsOverlay::Sync() {
    syncBanner();
    syncFullScreen();
    syncForms();
    syncAchievements();
    // Runs after the four sync calls because it reads the active flags they have just set; done
    // earlier, the covered state would lag a frame behind. The banner is left out on purpose of
    // the test, as it leaves the rest of the screen in use.
    const auto up = [](const Ref<GameObject>& g) { return g && g->activeSelf(); };
    Services::SetScreenCovered(up(full_) || up(consent_) || up(privacy_) || up(inspector_) || up(achievementsView_));
}

// Sync no longer runs after this, so a flag left set by an open modal would never be cleared.
void HouseAdsOverlay::OnDestroy() { Services::SetScreenCovered(false); }

void HouseAdsOverlay::syncBanner() {
    GameObject* b = banner_.get();
    if (b == nullptr) return;
    const HouseAds::BannerState* s = house ? house->shownBanner() : nullptr;
    // A full-screen ad or a form covers the banner anyway; keep it drawn underneath.
    if (s == nullptr || s->creative == nullptr) {
        if (b->activeSelf()) b->SetActive(false);
        // Forgetting the id makes the next banner repaint even if it comes back with the same one.
        // The same reset is used for the full-screen ad.
        bannerShownId_ = -1;
        return;
    }
    if (!b->activeSelf()) b->SetActive(true);
    const int pos = static_cast<int>(s->position);
    if (pos != bannerPosition_) {
        bannerPosition_ = pos;
        RectTransform* rt = b->GetComponent<RectTransform>();
        // One number drives the whole layout. For a top banner y is 1, so anchors and pivot sit on
        // the top edge and the rule goes to edge 0, the banner's bottom; for any other position it
        // is the reverse. Anchors from 0 to 1 with a zero width delta stretch it across the
        // canvas, and a height that is not positive falls back to 120.
        const float y = s->position == AdPosition::Top ? 1.0f : 0.0f;
        rt->anchorMin = {0.0f, y};
        rt->anchorMax = {1.0f, y};
        rt->pivot = {0.5f, y};
        rt->anchoredPosition = {0.0f, 0.0f};
        rt->sizeDelta = {0.0f, static_cast<float>(s->size.height > 0 ? s->size.height : 120)};
        if (Image* rule = bannerRule_.get()) {
            RectTransform* r = rule->GetComponent<RectTransform>();
            const float edge = 1.0f - y;  // the bottom edge of a top banner, the top edge of a bottom one
            r->anchorMin = {0.0f, edge};
            r->anchorMax = {1.0f, edge};
            r->pivot = {0.5f, edge};
            r->anchoredPosition = {0.0f, 0.0f};
            r->sizeDelta = {0.0f, 4.0f};
        }
    }
    const HouseCreative& c = *s->creative;
    // The headline is compared as well as the id, so a creative with a new headline is picked up
    // when it arrives under an unchanged id.
    if (bannerShownId_ != s->id || bannerHeadline_->text != c.headline) {
        bannerShownId_ = s->id;
        bannerBg_->color = c.background;
        bannerBg_->gradientColor = c.backgroundEnd;
        bannerCta_->color = c.accent;
        if (Image* rule = bannerRule_.get()) rule->color = withAlpha(c.accent, 0.85f);
        bannerHeadline_->color = c.ink;
        setText(bannerHeadline_.get(), c.headline);
        setText(bannerBody_.get(), c.body);
        setText(bannerCtaText_.get(), c.callToAction);
    }
}

// Works out each piece's position purely from its index and the elapsed time t in seconds, with no
// state carried between frames. A pattern name that matches none of the branches gets the speed
// lines, in step with the shape choice in syncFullScreen, so a new pattern has to be added in both
// places.
void HouseAdsOverlay::animateArt(const std::string& pattern, float t) {
    // Every shape stays inside the band: positions wrap within it and shapes fade out near its
    // left and right ends, so nothing spills over the card.
    constexpr float w = kArt.x, h = kArt.y, margin = 24.0f, fade = 140.0f;
    const size_t n = artPieces_.size();
    // Fades by the gap between the shape's outer edge and the margin. For a chevron with half size
    // 42, x = 66 gives a gap of 0 and alpha 0, and x = 206 gives 140 and full alpha. The moving
    // patterns wrap exactly where this reaches 0, so the jump from one end to the other is not
    // seen.
    const auto edgeAlpha = [&](float x, float half) {
        const float d = std::min(x - half - margin, w - margin - half - x);
        return std::clamp(d / fade, 0.0f, 1.0f);
    };
    for (size_t i = 0; i < n; ++i) {
        Image* p = artPieces_[i].get();
        if (p == nullptr) continue;
        RectTransform* rt = p->GetComponent<RectTransform>();
        const float fi = static_cast<float>(i);
        // Odd pieces are fainter, the same 0.55 that syncFullScreen puts in their ink colour. It
        // is repeated here because the branches that use it overwrite alpha every frame.
        const float base = i % 2 == 1 ? 0.55f : 1.0f;
        if (pattern == "chevrons") {
            // Arrows streaming to the right in two lanes.
            const float size = 84.0f;
            // The span is 1200 - 48 - 84 = 1068, so the centre runs from 66 to 1134 at 240 units a
            // second and then starts over.
            const float span = w - 2.0f * margin - size;
            const float x = margin + size / 2 + std::fmod(fi * (span / n) * 2.0f + t * 240.0f, span);
            rt->anchoredPosition = {x, h * 0.5f + ((i % 2) ? 50.0f : -50.0f)};
            rt->sizeDelta = {size, size};
            p->color.a = base * edgeAlpha(x, size / 2);
        } else if (pattern == "rings") {
            // Rings growing from the centre and fading as they grow.
            const float phase = std::fmod(t * 0.35f + fi / n, 1.0f);
            const float d = 40.0f + phase * (h - 50.0f);
            rt->anchoredPosition = {w * 0.5f, h * 0.5f};
            rt->sizeDelta = {d, d};
            p->color.a = 0.9f * (1.0f - phase);
        } else if (pattern == "checker") {
            // A chequered flag waving: two rows of squares rising and falling.
            const float col = static_cast<float>(i % 6), row = static_cast<float>(i / 6);
            const float x = w * 0.5f + (col - 2.5f) * 84.0f;
            // The phase depends on the column alone, so both squares of a column rise together and
            // the wave travels sideways. The squares stay between 17 and 213 in height, within the
            // band. Alpha is not touched here, which keeps the light and dark squares set when the
            // ad opened.
            const float y = h * 0.5f + (row - 0.5f) * 84.0f + 14.0f * std::sin(t * 3.0f + col * 0.8f);
            rt->anchoredPosition = {x, y};
            rt->sizeDelta = {84.0f, 84.0f};
        } else {
            // Speed lines of different lengths sweeping to the left at different speeds.
            const float len = 110.0f + 30.0f * static_cast<float>(i % 5);
            const float span = w - 2.0f * margin - len;
            const float speed = 380.0f + 60.0f * static_cast<float>(i % 3);
            // The time term is subtracted, so the argument turns negative, and fmod keeps that
            // sign; adding the span brings it back into range. For piece 0 at t = 1 the span is
            // 1042 and fmod gives -380, which becomes 662 and, with margin and half length added,
            // a centre at 741.
            float x = std::fmod(fi * 397.0f - t * speed, span);
            if (x < 0.0f) x += span;
            x += margin + len / 2;
            const float y = 24.0f + std::fmod(fi * 37.0f, h - 48.0f);
            rt->anchoredPosition = {x, y};
            rt->sizeDelta = {len, 12.0f};
            p->color.a = base * edgeAlpha(x, len / 2);
        }
    }
}

void HouseAdsOverlay::syncFullScreen() {
    GameObject* root = full_.get();
    if (root == nullptr) return;
    const HouseAds::FullScreenState* fs = house ? house->fullScreen() : nullptr;
    if (fs == nullptr || fs->creative == nullptr) {
        if (root->activeSelf()) root->SetActive(false);
        fullShownId_ = -1;
        return;
    }
    const HouseCreative& c = *fs->creative;
    if (!root->activeSelf()) root->SetActive(true);
    // One-time setup for each ad; everything after this block runs every frame.
    if (fullShownId_ != fs->id) {
        fullShownId_ = fs->id;
        // Forces the countdown text to be rewritten even when the new ad starts on the same whole
        // second as the last one showed.
        countdownWhole_ = -1;
        cardBg_->color = c.background;
        cardBg_->gradientColor = c.backgroundEnd;
        ctaBg_->color = c.accent;
        headline_->color = c.ink;
        setText(headline_.get(), c.headline);
        setText(body_.get(), c.body);
        setText(ctaText_.get(), c.callToAction);
        ring_->color = c.accent;
        progress_->color = c.accent;
        for (const Ref<Image>& layer : glow_)
            if (Image* l = layer.get()) l->color = withAlpha(c.accent, 0.028f);
        artPattern_ = c.pattern;
        for (size_t i = 0; i < artPieces_.size(); ++i) {
            Image* p = artPieces_[i].get();
            if (p == nullptr) continue;
            const bool alt = i % 2 == 1;
            p->color = alt ? withAlpha(c.ink, 0.55f) : c.accent;
            p->shape = artPattern_ == "chevrons" ? ShapeKind::Triangle
                       : artPattern_ == "rings"  ? ShapeKind::Ring
                       : artPattern_ == "checker" ? ShapeKind::Rect
                                                 : ShapeKind::RoundedRect;
            p->cornerRadius = 7.0f;
            p->ringThickness = 6.0f;
            // Column plus row parity makes the board: piece 0 is solid and piece 1 faint, while
            // piece 6, the start of the second row, is faint again. It must follow the general
            // colour assignment above, which it replaces.
            if (artPattern_ == "checker") p->color = ((i % 6) + (i / 6)) % 2 == 0 ? c.ink : withAlpha(c.ink, 0.08f);
            // Set for every pattern, not just the chevrons, because the pieces are reused and
            // would otherwise keep the turn from an earlier ad.
            p->transform().setLocalRotation(Quaternion::Euler(0.0f, 0.0f, artPattern_ == "chevrons" ? -90.0f : 0.0f));
        }
        focusPending_ = true;
    }
    animateArt(artPattern_, fs->elapsed);
    const bool rewarded = fs->format == AdFormat::Rewarded;
    const float left = fs->secondsLeft();
    // A duration of zero counts as finished, which also avoids the division. At 5 of 20 seconds
    // progress is 0.25, so the bar is a quarter full and the ring three quarters.
    const float progress = fs->duration > 0.0f ? std::min(1.0f, fs->elapsed / fs->duration) : 1.0f;
    ring_->fillAmount = 1.0f - progress;
    progress_->fillAmount = progress;
    // Rounded up so the number reaches 0 only when no time is left: 4.2 seconds shows 5. The
    // string is rebuilt just when this whole number changes, and at 0 it is empty and the
    // countdown disappears.
    const int whole = static_cast<int>(std::ceil(left));
    if (whole != countdownWhole_) {
        countdownWhole_ = whole;
        countdownShown_ = whole > 0 ? std::to_string(whole) : std::string();
        setText(countdown_.get(), countdownShown_);
    }
    ring_->transform().parent()->gameObject().SetActive(whole > 0);
    // The close button: a rewarded video can be skipped at any time (no reward then); an
    // interstitial's button appears after its delay.
    Button* close = close_.get();
    if (close != nullptr) {
        const bool show = fs->canClose;
        if (close->gameObject().activeSelf() != show) close->gameObject().SetActive(show);
        // A rewarded ad says SKIP until the reward is granted and CLOSE afterwards; other formats
        // say CLOSE throughout.
        setText(closeText_.get(), rewarded && !fs->rewardGranted ? "SKIP" : "CLOSE");
    }
    // Focus goes into the ad when it opens (on the close button once it is there), so keys and the
    // pad cannot reach the menu underneath.
    if (focusPending_) {
        focusPending_ = false;
        if (close != nullptr && fs->canClose) close->Select();
        else if (Button* cta = cta_.get()) cta->Select();
    }
    setText(rewardNote_.get(), !rewarded ? "" : fs->rewardGranted ? "REWARD EARNED" : "WATCH TO THE END FOR A REWARD");
    if (Text* note = rewardNote_.get()) note->color = fs->rewardGranted ? style::success : style::text2;
}

void HouseAdsOverlay::syncForms() {
    // Selects the given button only on the change from closed to open. Selecting on every frame
    // would pull focus back each time the player moved to another button. The object is activated
    // before the selection, and the flag is passed by reference so each form remembers its own
    // last state.
    const auto show = [](GameObject* go, bool on, bool& was, Button* focus) {
        if (go == nullptr) return;
        if (go->activeSelf() != on) go->SetActive(on);
        if (on && !was && focus != nullptr) focus->Select();
        was = on;
    };
    show(consent_.get(), house && house->consentFormOpen(), consentWasOpen_, consentAccept_.get());
    show(privacy_.get(), house && house->privacyFormOpen(), privacyWasOpen_, privacyClose_.get());
    if (house && house->privacyFormOpen())
        setText(privacyStatus_.get(), house->consent().choice() == ConsentChoice::Personalised
                                          ? "Ads are tailored to how you play."
                                          : "Ads are not tailored to how you play.");
    const bool inspecting = house && house->inspectorOpen();
    // The text is gathered once per opening and does not refresh while the inspector stays up.
    // This has to come before the show call below, which sets inspectorWasOpen_ and would make the
    // test fail.
    if (inspecting && !inspectorWasOpen_) {
        std::string text;
        for (const std::string& line : house->InspectorLines()) text += line + "\n";
        setText(inspectorText_.get(), text);
    }
    show(inspector_.get(), inspecting, inspectorWasOpen_, inspectorClose_.get());
}

void HouseAdsOverlay::syncAchievements() {
    GameObject* view = achievementsView_.get();
    if (view == nullptr) return;
    // The value 0 stands for no open view, and a null achievements pointer is treated the same
    // way.
    const int now = achievements ? static_cast<int>(achievements->view()) : 0;
    // The content is filled on a change of view, which includes switching straight from trophies
    // to ranking. Entries that change while the same view stays open are not picked up until the
    // next change.
    if (now == achievementsViewShown_) return;
    achievementsViewShown_ = now;
    const bool on = now != 0;
    view->SetActive(on);
    if (!on) return;
    // The pointer is known to be non-null here, since a null one gives 0 above and has already
    // returned.
    const bool trophies = achievements->view() == LocalAchievements::View::Achievements;
    setText(achievementsTitle_.get(), trophies ? "TROPHIES" : "RANKING");
    const std::vector<LocalAchievements::Entry> entries = trophies ? LocalAchievements::Achievements() : LocalAchievements::Leaderboard();
    achievementsText_.clear();
    for (size_t i = 0; i < rows_.size(); ++i) {
        Row& r = rows_[i];
        GameObject* row = r.row.get();
        if (row == nullptr) continue;
        // Rows without an entry are hidden, so a shorter list leaves nothing behind from a longer
        // one. Entries beyond the number of rows are not shown.
        row->SetActive(i < entries.size());
        if (i >= entries.size()) continue;
        const LocalAchievements::Entry& e = entries[i];
        // An earned entry gets a check mark among the trophies and a filled circle in the ranking;
        // one not earned gets an open circle in both.
        setText(r.mark.get(), e.earned ? (trophies ? "\u2713" : "\u25CF") : "\u25CB");
        r.mark->color = e.earned ? style::gold : style::text3;
        setText(r.title.get(), e.title);
        r.title->color = e.earned ? style::text : style::text2;
        setText(r.detail.get(), e.detail);
        // Collects the visible entries as plain text too, one line each, cleared before the loop
        // so it matches the current view.
        achievementsText_ += (e.earned ? "\u2713  " : "\u2022  ") + e.title + "    " + e.detail + "\n";
    }
    if (Button* b = achievementsClose_.get()) b->Select();
}

}  // namespace lap::outreach
