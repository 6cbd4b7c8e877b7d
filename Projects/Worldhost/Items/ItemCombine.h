#pragma once

#include <functional>
#include <list>
#include <unordered_map>
#include <vector>

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"
#include "Projects/Public/Error.h"

class Item;
class Player;

// Combining recipes: Num units of one material item make one item drawn from a list of
// results. Serves the combine message, the automatic stone pass and stone upgrades, which
// may first make missing stones out of lower ones ("deep" combining). An item's type is the
// leading digit of its eight-digit id. Reachable through getInstance() while it exists.
// Main thread only.
class ItemCombine {
public:
    // One recipe.
    struct CombineInfo {
        Engine::Int32 mMaterialID = -1;
        Engine::Int32 mNum = -1;                     // material units consumed for one result
        std::vector<Engine::Int32> mCombineItemIDs;  // possible results, in file order
    };
    // How one unit of a result is made.
    struct MaterialInfo {
        Engine::Int32 mMaterialID = -1;
        Engine::Int32 mNum = -1;
    };
    // A number in low..high (both included).
    typedef std::function<Engine::Int32(Engine::Int32 low, Engine::Int32 high)> RandomSource;

    ItemCombine();
    ~ItemCombine();
    ItemCombine(const ItemCombine&) = delete;
    ItemCombine& operator=(const ItemCombine&) = delete;

    // The component while it exists, else null.
    static ItemCombine* getInstance();

    // The type of an item id: its leading digit.
    static Engine::Int32 typeOfID(Engine::Int32 itemID);

    // Reads the recipe file; needs the item catalogue, whose templates every material and
    // result must have. A failed load logs the row and column it refused and leaves the live
    // recipes as they were.
    [[nodiscard]] bool loadConfig(const char* path);
    void clearConfig();
    // Whether the file exists.
    bool isConfigReady(const char* path) const;

    // A copy of the recipe of the item's id; false for a null item or an id without recipe.
    bool getCombineInfo(const Item* material, CombineInfo& out) const;
    // The reverse entry of a result id; false when no recipe lists it.
    bool getMaterialInfo(Engine::Int32 resultID, MaterialInfo& out) const;

    // One result out of one material stack of the bag (other stacks of the material do not
    // count). outIndex names the pool index of the stack that holds the result. A refusal
    // changes nothing.
    [[nodiscard]] Error combine(Player* player, Item* material, Engine::Int32& outIndex);
    // count units of a chosen result out of the material units of the whole bag, taken
    // across its stacks in slot order. At most one stack of the result is made; the material
    // paid is Num per unit made. A refusal changes nothing.
    [[nodiscard]] Error combine(Player* player, Engine::Int32 resultID, Engine::Int32 count);
    // Plans how the bag comes to hold need units of itemID: appends {item, units to make}
    // from the highest item down. A chain that comes back to an item or whose need passes
    // the 32-bit range answers Err_NotEnoughMaterial, as does a chain that ends without
    // enough material; a recipe of Num below 1 answers Err_Cannot.
    [[nodiscard]] Error deepMaterial(Player* player, Engine::Int32 itemID, Engine::Int32 need,
                                     std::list<MaterialInfo>& steps);
    // Makes the bag hold need units of itemID out of lower items, lowest step first; a step
    // that fails ends it with that step's answer (the steps before it stay done).
    [[nodiscard]] Error deepCombine(Player* player, Engine::Int32 itemID, Engine::Int32 need);

    // Test seam: the source of the result draws (a uniform generator by default).
    void setRandomSource(RandomSource source) { mRandom = std::move(source); }

private:
    typedef std::unordered_map<Engine::Int32, CombineInfo> CombineMap;
    typedef std::unordered_map<Engine::Int32, MaterialInfo> MaterialMap;

    // The chosen-result combine; made gets the units made.
    Error combineUnits(Player* player, Engine::Int32 resultID, Engine::Int32 count,
                       Engine::Int32& made);
    // Creates units of an item and puts them into the bag with saving; the index of the
    // stack that holds them, or -1 after logging the failure (nothing then changed).
    Engine::Int32 giveResult(Player* player, Engine::Int32 resultID, Engine::Int32 count);
    // Logs the row and column of a refused row.
    void refuseRow(Engine::Int32 row, Engine::Int32 column, const char* reason);

    static ItemCombine* mInstance;

    // Main thread only
    CombineMap mCombineInfo;    // material id -> recipe
    MaterialMap mMaterialInfo;  // result id -> how one unit is made
    Engine::ConsoleLogger mLogger;
    RandomSource mRandom;
};
