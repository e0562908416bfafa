// The garage through the real menu scene: browsing, buying cars, upgrades and their cap, the
// paint shop (prices, previews, ownership per car name), and the sound behaviour for damaged
// saved data (car and texture numbers outside the lists, short car lists, owned textures priced).
#include "testing/MenuHarness.h"

#include "content/cars/CarTemplates.h"
#include "game/menu/Details.h"
#include "game/menu/MainMenu.h"
#include "game/state/Keys.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Slider.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

using namespace lap;
using namespace lap::game;
using lap::test::MenuHarness;

namespace {

// The game's catalog with an edit applied, `count` garage cars kept.
std::shared_ptr<const content::CarTemplateSet> customCars(size_t count,
                                                          const std::function<void(std::vector<content::CarData>&)>& edit = {}) {
    content::CarCatalogResult cat = content::CarLoader::LoadCatalog(content::CarLoader::DataDir());
    EXPECT_TRUE(cat.ok()) << cat.message();
    auto set = std::make_shared<content::CarTemplateSet>();
    set->catalog = cat.catalog;
    set->catalog.player.resize(std::min(count, set->catalog.player.size()));
    if (edit) edit(set->catalog.player);
    for (size_t i = 0; i < set->catalog.player.size(); ++i)
        set->player.push_back(content::CarTemplates::MakePrefab(set->catalog.player[i], {}, static_cast<int>(i)));
    for (size_t i = 0; i < set->catalog.opponent.size(); ++i)
        set->opponent.push_back(content::CarTemplates::MakePrefab(set->catalog.opponent[i], {}, static_cast<int>(i)));
    return set;
}

MenuHarness::Options money(int32_t amount) {
    MenuHarness::Options o;
    o.startingMoney = amount;
    return o;
}

// The game's catalog with the worked prices of these tests: car 1 at 15000, car 2 at 20000 (its
// designs then cost 4000 and 8000, its tyres 2000 to 10000), whatever the shipped prices are.
MenuHarness::Options pricedMoney(int32_t amount) {
    MenuHarness::Options o = money(amount);
    o.cars = customCars(10, [](std::vector<content::CarData>& cars) {
        cars[1].price = 15000;
        cars[2].price = 20000;
    });
    return o;
}

// Into the garage, then browse forward `steps` cars.
void toGarage(MenuHarness& h, int steps = 0) {
    ASSERT_TRUE(h.Press("GarageButton"));
    for (int i = 0; i < steps; ++i) ASSERT_TRUE(h.Press("NextCarButton"));
}

const TexturePtr& bodyShown(MainMenu& m, int car) { return m.DetailsOf(car)->bodyMat->mainTexture; }
const TexturePtr& tireShown(MainMenu& m, int car) { return m.DetailsOf(car)->tireMat->mainTexture; }
const TexturePtr& bodyTexture(MainMenu& m, int car, int k) { return m.DetailsOf(car)->bodyTextures[static_cast<size_t>(k)].mTexture; }
const TexturePtr& tireTexture(MainMenu& m, int car, int k) { return m.DetailsOf(car)->tireTextures[static_cast<size_t>(k)].mTexture; }

}  // namespace

TEST(Garage, BrowsingShowsOneCarAndStoresOnlyOwnedOnes) {
    MenuHarness h;
    Keys::BoughtCar(2).set(1);
    h.OpenMenu();
    MainMenu& m = *h.menu();
    toGarage(h);
    EXPECT_EQ(h.text("CarPrice"), "Bought");
    EXPECT_FALSE(h.active("NewCar"));
    EXPECT_EQ(Keys::CurrentCar.get(-1), 0);  // an owned car on display is the raced one

    ASSERT_TRUE(h.Press("NextCarButton"));  // car 1, not owned
    EXPECT_EQ(m.DefCarNumber, 1);
    EXPECT_TRUE(h.active("NewCar"));
    EXPECT_FALSE(h.active("UpgradeCar"));
    EXPECT_EQ(h.text("CarName"), m.carSettings[1].Name);
    EXPECT_EQ(h.text("CarPrice"), "Price: " + std::to_string(m.carSettings[1].price));
    EXPECT_EQ(Keys::CurrentCar.get(), 0);
    for (size_t i = 0; i < m.carSettings.size(); ++i) EXPECT_EQ(m.carSettings[i].Car->activeSelf(), i == 1) << i;

    ASSERT_TRUE(h.Press("NextCarButton"));  // car 2, owned: stored within the frame
    EXPECT_EQ(Keys::CurrentCar.get(), 2);
    EXPECT_TRUE(h.active("UpgradeCar"));

    ASSERT_TRUE(h.Press("NextCarButton"));  // car 3, not owned: leaving brings car 2 back
    ASSERT_TRUE(h.Press("GarageBackButton"));
    EXPECT_EQ(m.DefCarNumber, 2);
    EXPECT_TRUE(m.carSettings[2].Car->activeSelf());
    EXPECT_FALSE(m.carSettings[3].Car->activeSelf());
    EXPECT_FALSE(h.active("NewCar"));

    // Wrapping both ways.
    m.DefCarNumber = 9;
    m.NextCar();
    EXPECT_EQ(m.DefCarNumber, 0);
    m.BackCar();
    EXPECT_EQ(m.DefCarNumber, 9);
}

TEST(Garage, BuyingACarNeverOverdraws) {
    struct Case {
        const char* name;
        int32_t balance;
        int car;  // browse to it
        bool buys;
        int32_t left;
    };
    // Car 1 costs 15000 here (checked below); car 0 is owned from the start.
    const Case cases[] = {
        {"exact price buys and leaves 0", 15000, 1, true, 0},
        {"one short is refused", 14999, 1, false, 14999},
        {"plenty leaves the change", 40000, 1, true, 25000},
        {"an owned car is not sold again", 40000, 0, false, 40000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuHarness h(pricedMoney(c.balance));
        h.OpenMenu();
        MainMenu& m = *h.menu();
        ASSERT_EQ(m.carSettings[1].price, 15000);
        toGarage(h, c.car);
        m.BuyCar();
        h.Frames(1);
        EXPECT_EQ(h.money(), c.left);
        EXPECT_GE(h.money(), 0);
        EXPECT_EQ(h.text("myMoneyText"), std::to_string(c.left));
        EXPECT_EQ(h.active("NotEnoughMoneyPanel"), !c.buys);
        if (c.car != 0) {
            EXPECT_EQ(m.carSettings[static_cast<size_t>(c.car)].Bought, c.buys);
            EXPECT_EQ(Keys::BoughtCar(c.car).get(), c.buys ? 1 : 0);
            EXPECT_EQ(h.text("CarPrice"), c.buys ? std::string("Bought") : "Price: " + std::to_string(m.carSettings[1].price));
            EXPECT_EQ(Keys::CurrentCar.get(), c.buys ? c.car : 0);
            EXPECT_EQ(h.active("UpgradeCar"), c.buys);
        }
        // The dialog's OK closes it.
        if (!c.buys) {
            ASSERT_TRUE(h.Press("NotEnoughMoneyOk"));
            EXPECT_FALSE(h.active("NotEnoughMoneyPanel"));
        }
    }
}

TEST(Garage, UpgradePurchasesAndTheirCap) {
    struct Case {
        const char* name;
        const char* button;
        int32_t balance;
        float level;  // stored before the menu starts
        int32_t left;
        float after;
        bool refused;      // the message shows
        bool interactable;  // the buy button afterwards
    };
    const Case cases[] = {
        {"2999 refuses a speed level", "BuySpeed", 2999, 0.0f, 2999, 0.0f, true, true},
        {"1500 buys one braking level", "BuyBraking", 1500, 0.0f, 0, 0.2f, false, true},
        {"2000 buys one steering level", "BuySteering", 2000, 0.4f, 0, 0.6f, false, true},
        {"the last level disables the button", "BuySpeed", 3000, 0.8f, 0, 1.0f, false, false},
        {"a full kind charges nothing", "BuySpeed", 9000, 1.0f, 9000, 1.0f, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuHarness h(money(c.balance));
        Keys::CarSpeed(0).set(c.level);
        Keys::CarBraking(0).set(c.level);
        Keys::CarSteering(0).set(c.level);
        h.OpenMenu();
        toGarage(h);
        ui::Button* b = h.button(c.button);
        ASSERT_NE(b, nullptr);
        // A full kind's button is already disabled by the garage's entry (UpgradeText); its
        // operation is called directly to show that it still charges nothing.
        MainMenu& m = *h.menu();
        if (std::string(c.button) == "BuySpeed") m.SpeedUpgrade(*m.SpeedUpgradeSlider);
        else if (std::string(c.button) == "BuyBraking") m.BrakingUpgrade(*m.BrakingUpgradeSlider);
        else m.SteeringUpgrade(*m.SteeringUpgradeSlider);
        h.Frames(1);
        const float stored = std::string(c.button) == "BuySpeed"     ? Keys::CarSpeed(0).get()
                             : std::string(c.button) == "BuyBraking" ? Keys::CarBraking(0).get()
                                                                     : Keys::CarSteering(0).get();
        EXPECT_EQ(h.money(), c.left);
        EXPECT_NEAR(stored, c.after, 1e-5f);
        EXPECT_EQ(h.active("NotEnoughMoneyPanel"), c.refused);
        EXPECT_EQ(b->interactable, c.interactable);
    }
}

TEST(Garage, FivePurchasesFillAKindAndStayWithTheCarNumber) {
    MenuHarness h(money(100000));
    Keys::BoughtCar(2).set(1);
    Keys::CurrentCar.set(2);
    h.OpenMenu();
    toGarage(h);
    MainMenu& m = *h.menu();
    ASSERT_EQ(m.DefCarNumber, 2);
    const float expected[] = {0.2f, 0.4f, 0.6f, 0.8f, 1.0f};
    for (float e : expected) {
        ASSERT_TRUE(h.Press("BuySpeed"));
        EXPECT_NEAR(Keys::CarSpeed(2).get(), e, 1e-5f);
        EXPECT_NEAR(m.SpeedUpgradeSlider->value(), e, 1e-5f);
    }
    EXPECT_EQ(h.money(), 100000 - 5 * 3000);
    // The sixth press is refused by the disabled button and charges nothing.
    EXPECT_FALSE(h.Press("BuySpeed"));
    EXPECT_EQ(h.money(), 100000 - 5 * 3000);
    EXPECT_TRUE(h.active("Max"));  // the row shows MAX in place of its price
    // Other cars and kinds are untouched; two braking levels are the float 0.2 + 0.2.
    ASSERT_TRUE(h.Press("BuyBraking"));
    ASSERT_TRUE(h.Press("BuyBraking"));
    EXPECT_EQ(Keys::CarBraking(2).get(), 0.2f + 0.2f);
    for (int car : {0, 1, 3}) EXPECT_FALSE(Keys::CarSpeed(car).exists()) << car;
    // Browsing to a car without upgrades: the garage's next button refreshes the buy buttons.
    Keys::BoughtCar(3).set(1);
    m.carSettings[3].Bought = true;
    ASSERT_TRUE(h.Press("NextCarButton"));
    EXPECT_TRUE(h.button("BuySpeed")->interactable);
    EXPECT_FLOAT_EQ(m.SpeedUpgradeSlider->value(), 0.0f);
}

TEST(Garage, PaintShopPricesPreviewsAndPurchases) {
    // Car 2 costs 20000 here: body textures 1 and 2 cost 4000 and 8000, tires 1-5 cost 2000-10000.
    struct Case {
        const char* name;
        int32_t balance;
        bool buys;
    };
    const Case cases[] = {{"exact balance buys the pair", 14000, true}, {"one short changes nothing", 13999, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuHarness h(pricedMoney(c.balance));
        Keys::BoughtCar(2).set(1);
        Keys::CurrentCar.set(2);
        h.OpenMenu();
        MainMenu& m = *h.menu();
        ASSERT_EQ(m.carSettings[2].price, 20000);
        toGarage(h);
        ASSERT_TRUE(h.Tap("PaintTab"));
        EXPECT_EQ(h.text("body1"), "Bought");
        EXPECT_EQ(h.text("body2"), "4000");
        EXPECT_EQ(h.text("body3"), "8000");
        EXPECT_EQ(h.text("tire6"), "10000");
        EXPECT_FALSE(m.customizePanel.body1_lock->activeSelf());
        EXPECT_TRUE(m.customizePanel.body2_lock->activeSelf());
        EXPECT_TRUE(m.customizePanel.tire6_lock->activeSelf());
        ASSERT_TRUE(m.customizePanel.buyButton);
        EXPECT_FALSE(m.customizePanel.buyButton->interactable) << "the owned pair on the car: nothing to buy";

        ASSERT_TRUE(h.Tap("body3"));
        ASSERT_TRUE(h.Tap("tire4"));
        EXPECT_EQ(h.text("buybuttonTxt"), "14000");
        EXPECT_TRUE(m.customizePanel.buyButton->interactable);
        EXPECT_EQ(bodyShown(m, 2), bodyTexture(m, 2, 2));  // the preview is on the car
        EXPECT_EQ(Keys::BodyTexture(m.carSettings[2].Name).get(), 0);  // but not stored
        ASSERT_TRUE(h.Press("BuyPaintButton"));
        const std::string& N = m.carSettings[2].Name;
        if (c.buys) {
            EXPECT_EQ(h.money(), 0);
            EXPECT_EQ(Keys::BodyTexture(N).get(), 2);
            EXPECT_EQ(Keys::TireTexture(N).get(), 3);
            EXPECT_EQ(Keys::BodyTextureOwned(N, 2).get(), 1);
            EXPECT_EQ(Keys::TireTextureOwned(N, 3).get(), 1);
            EXPECT_EQ(h.text("body3"), "Bought");
            EXPECT_EQ(h.text("buybuttonTxt"), "0");
            EXPECT_FALSE(m.customizePanel.buyButton->interactable);
        } else {
            EXPECT_EQ(h.money(), 13999);
            EXPECT_TRUE(h.active("NotEnoughMoneyPanel"));
            EXPECT_EQ(Keys::BodyTexture(N).get(), 0);
            EXPECT_EQ(Keys::TireTexture(N).get(), 0);
            EXPECT_EQ(Keys::BodyTextureOwned(N, 2).get(), 0);
            EXPECT_EQ(Keys::TireTextureOwned(N, 3).get(), 0);
        }
    }
}

TEST(Garage, PreviewsComeOffAndOwnedChoicesStoreAtOnce) {
    MenuHarness h(money(0));
    Keys::BoughtCar(2).set(1);
    Keys::CurrentCar.set(2);
    h.OpenMenu();
    MainMenu& m = *h.menu();
    const std::string N = m.carSettings[2].Name;
    Keys::BodyTextureOwned(N, 1).set(1);  // owned since a purchase in an earlier run
    m.DetailsOf(2)->bodyTextures[1].bought = true;
    toGarage(h);
    ASSERT_TRUE(h.Tap("PaintTab"));
    // Tapping an owned texture stores it at once.
    ASSERT_TRUE(h.Tap("body2"));
    EXPECT_EQ(Keys::BodyTexture(N).get(), 1);
    // An unowned preview is shown but dropped by browsing away and back.
    ASSERT_TRUE(h.Tap("body3"));
    ASSERT_TRUE(h.Tap("tire5"));
    EXPECT_EQ(bodyShown(m, 2), bodyTexture(m, 2, 2));
    EXPECT_EQ(Keys::BodyTexture(N).get(), 1);
    ASSERT_TRUE(h.Press("NextCarButton"));
    ASSERT_TRUE(h.Press("BackCarButton"));
    EXPECT_EQ(m.DefCarNumber, 2);
    EXPECT_EQ(bodyShown(m, 2), bodyTexture(m, 2, 1));
    EXPECT_EQ(tireShown(m, 2), tireTexture(m, 2, 0));
    // A preview left on the car does not ride into the race: starting one restores the stored pair.
    ASSERT_TRUE(h.Tap("body3"));
    EXPECT_EQ(bodyShown(m, 2), bodyTexture(m, 2, 2));
    m.currentLevel(0);
    m.Race();
    EXPECT_EQ(bodyShown(m, 2), bodyTexture(m, 2, 1));
}

TEST(Garage, LeavingTheGarageOnAPreviewBringsTheRacedCarBackWithItsOwnPaint) {
    MenuHarness h(money(50000));
    h.OpenMenu();
    MainMenu& m = *h.menu();
    toGarage(h, 3);  // car 3, not owned
    m.ChangeBodyText(2);
    EXPECT_EQ(m.currentBodyTexture, 2);
    ASSERT_TRUE(h.Press("GarageBackButton"));
    EXPECT_EQ(m.DefCarNumber, 0);
    // Car 0 wears its stored texture 0 and the label prices car 0's selection, so a purchase now
    // would buy what the car shows.
    EXPECT_EQ(m.currentBodyTexture, 0);
    EXPECT_EQ(bodyShown(m, 0), bodyTexture(m, 0, 0));
    toGarage(h);
    m.BuyCustomization();
    EXPECT_EQ(h.money(), 50000);
    EXPECT_EQ(Keys::BodyTextureOwned(m.carSettings[0].Name, 2).get(), 0);
}

TEST(Garage, TextureKeysBelongToTheCarName) {
    // Cars 0 and 1 share a name: they share ownership and selection.
    MenuHarness::Options o = money(100000);
    o.cars = customCars(10, [](std::vector<content::CarData>& cars) { cars[1].Name = cars[0].Name; });
    MenuHarness h(o);
    Keys::BoughtCar(1).set(1);
    h.OpenMenu();
    MainMenu& m = *h.menu();
    ASSERT_EQ(m.carSettings[0].Name, m.carSettings[1].Name);
    toGarage(h, 1);
    ASSERT_EQ(m.DefCarNumber, 1);
    m.ChangeBodyText(2);
    m.ChangeTireText(5);
    m.BuyCustomization();
    const std::string& N = m.carSettings[1].Name;
    EXPECT_EQ(Keys::BodyTextureOwned(N, 2).get(), 1);
    EXPECT_EQ(Keys::TireTextureOwned(N, 5).get(), 1);
    EXPECT_EQ(Keys::BodyTexture(N).get(), 2);
    // Car 2 keeps its own keys.
    EXPECT_EQ(Keys::BodyTextureOwned(m.carSettings[2].Name, 2).get(), 0);
    // The next menu start gives car 0 the shared choice and ownership.
    h.OpenMenu();
    MainMenu& m2 = *h.menu();
    EXPECT_TRUE(m2.DetailsOf(0)->bodyTextures[2].bought);
    EXPECT_EQ(m2.DetailsOf(0)->bodyCurrentText, 2);
}

TEST(Garage, StoredCarNumberOutsideTheListShowsCarZero) {
    for (int stored : {-1, 10, 99}) {
        SCOPED_TRACE(stored);
        MenuHarness h;
        Keys::CurrentCar.set(stored);
        h.OpenMenu();
        MainMenu& m = *h.menu();
        EXPECT_EQ(m.DefCarNumber, 0);
        EXPECT_TRUE(m.carSettings[0].Car->activeSelf());
        // Panel switches neither crash nor rewrite the key.
        ASSERT_TRUE(h.Press("RaceButton"));
        ASSERT_TRUE(h.Press("LevelsBackButton"));
        h.Frames(3);
        EXPECT_EQ(Keys::CurrentCar.get(), stored);
        EXPECT_EQ(m.DefCarNumber, 0);
        // The garage then stores the owned car it shows, as it always does.
        toGarage(h);
        EXPECT_EQ(Keys::CurrentCar.get(), 0);
    }
}

TEST(Garage, ShortCarListSeedsOnlyTheCarsItHas) {
    MenuHarness::Options o;
    o.cars = customCars(3);
    MenuHarness h(o);
    h.OpenMenu();
    MainMenu& m = *h.menu();
    ASSERT_EQ(m.carSettings.size(), 3u);
    for (const auto& c : m.carSettings) {
        EXPECT_EQ(Keys::BodyTextureOwned(c.Name, 0).get(), 1) << c.Name;
        EXPECT_EQ(Keys::TireTextureOwned(c.Name, 0).get(), 1) << c.Name;
    }
    toGarage(h, 4);  // wraps around the three cars
    EXPECT_EQ(m.DefCarNumber, 1);
}

TEST(Garage, StoredTextureIndexOutsideTheListShowsTextureZero) {
    struct Case {
        const char* name;
        int body, tire;
    };
    const Case cases[] = {{"negative", -1, -5}, {"one past", 3, 6}, {"far out", 99, 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuHarness h(money(50000));
        Keys::BoughtCar(2).set(1);
        Keys::CurrentCar.set(2);
        h.OpenMenu();  // first start: the keys exist from here on
        const std::string N = h.menu()->carSettings[2].Name;
        Keys::BodyTexture(N).set(c.body);
        Keys::TireTexture(N).set(c.tire);
        h.OpenMenu();
        MainMenu& m = *h.menu();
        EXPECT_EQ(bodyShown(m, 2), bodyTexture(m, 2, 0));
        EXPECT_EQ(tireShown(m, 2), tireTexture(m, 2, 0));
        EXPECT_EQ(m.currentBodyTexture, 0);
        EXPECT_EQ(m.currentTireTexture, 0);
        toGarage(h);
        EXPECT_EQ(h.text("buybuttonTxt"), "0");  // texture 0 of both kinds is owned
        ASSERT_TRUE(h.Press("NextCarButton"));
        ASSERT_TRUE(h.Press("BackCarButton"));
        EXPECT_EQ(bodyShown(m, 2), bodyTexture(m, 2, 0));
        // The damaged values are left as they are.
        EXPECT_EQ(Keys::BodyTexture(N).get(), c.body);
        EXPECT_EQ(Keys::TireTexture(N).get(), c.tire);
    }
}

TEST(Garage, OwnedTexturesCostNothingBeforeTheirButtonsAreRefreshed) {
    // Car 2 owns body texture 1 and tire texture 2 and wears them; at the next start, before the
    // garage refreshes the buttons, their prices are still 4000 and 4000.
    MenuHarness h(pricedMoney(7000));
    Keys::BoughtCar(2).set(1);
    Keys::CurrentCar.set(2);
    h.OpenMenu();
    const std::string N = h.menu()->carSettings[2].Name;
    Keys::BodyTextureOwned(N, 1).set(1);
    Keys::TireTextureOwned(N, 2).set(1);
    Keys::BodyTexture(N).set(1);
    Keys::TireTexture(N).set(2);
    h.OpenMenu();
    MainMenu& m = *h.menu();
    ASSERT_EQ(m.DetailsOf(2)->bodyTextures[1].price, 4000);  // not zeroed yet
    EXPECT_EQ(h.text("buybuttonTxt"), "0");
    m.BuyCustomization();
    EXPECT_EQ(h.money(), 7000);
    EXPECT_FALSE(h.active("NotEnoughMoneyPanel"));
    // A pair with one owned half charges only the other half.
    m.ChangeTireText(4);
    EXPECT_EQ(h.text("buybuttonTxt"), "8000");
    m.ChangeTireText(1);
    m.BuyCustomization();
    EXPECT_EQ(h.money(), 5000);
}

TEST(Garage, EveryLockedDesignOfEveryCarShowsARealPrice) {
    MenuHarness h(money(0));
    h.OpenMenu();
    MainMenu& m = *h.menu();
    for (size_t i = 0; i < m.carSettings.size(); ++i) {
        SCOPED_TRACE(m.carSettings[i].Name);
        const Details* d = m.DetailsOf(static_cast<int>(i));
        ASSERT_NE(d, nullptr);
        for (size_t k = 1; k < d->bodyTextures.size(); ++k) EXPECT_GT(d->bodyTextures[k].price, 0) << "body " << k;
        for (size_t k = 1; k < d->tireTextures.size(); ++k) EXPECT_GT(d->tireTextures[k].price, 0) << "tyre " << k;
    }
    // What the starter car's swatches read in its paint shop.
    toGarage(h);
    ASSERT_TRUE(h.Tap("PaintTab"));
    EXPECT_EQ(h.text("body1"), "Bought");
    for (const char* swatch : {"body2", "body3", "tire2", "tire6"}) {
        SCOPED_TRACE(swatch);
        const std::string t = h.text(swatch);
        EXPECT_FALSE(t.empty());
        EXPECT_GT(std::atoi(t.c_str()), 0) << t;
    }
}
