#include "game/menu/loadMainScene.h"

#include "game/state/Keys.h"
#include "platform/scene/Engine.h"
#include "platform/storage/FundsStore.h"

namespace lap::game {

void loadMainScene::Awake() {
    // The running funds store is made here if an erase discarded it: it reads the (emptied)
    // preference store now, before the menu shows a balance.
    FundsStore::Current().balance(Keys::MoneyBalance);
}

void loadMainScene::Start() { StartCoroutine(WaitAndPrint(kWaitSeconds)); }

Task loadMainScene::WaitAndPrint(float waitTime) {
    co_await WaitForSeconds{waitTime};
    SceneManager::LoadScene(kMenuScene);
    done_ = true;
}

}  // namespace lap::game
