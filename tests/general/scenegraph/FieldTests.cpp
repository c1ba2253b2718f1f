#include "tests/general/scenegraph/SceneFixture.h"

#include <cfloat>
#include <thread>

namespace {

std::unique_ptr<SG_Field> fieldFrom(SG_Type type, const std::string& text)
{
    auto field = SG_Field::makeField(type, "f");
    SG_Parser parser;
    parser.pushStringInputSource(text.c_str());
    parser.readField(*field);
    return field;
}

/// The elements with "|" after each.
std::string elementsOf(const SG_MField& list)
{
    std::string all;
    for (int index = 0; index < list.getCount(); ++index)
        all += textOf(list.getElementField(index).get()) + "|";
    return all;
}

struct ListCase {
    SG_Type type;
    std::string a, b, padding;
};

class EveryList : public testing::TestWithParam<ListCase> {};

TEST_P(EveryList, FollowsTheIndexRulesAndNotifiesOnceForEachChange)
{
    const auto& [type, aText, bText, padding] = GetParam();
    const auto a = fieldFrom(SG_elementType(type), aText);
    const auto b = fieldFrom(SG_elementType(type), bText);
    const std::string textA = textOf(a.get()) + "|";
    const std::string textB = textOf(b.get()) + "|";
    const auto field = SG_Field::makeField(type);
    SG_MField& list = *SG_fieldCast<SG_MField>(field.get());
    Watcher watcher;
    list.addObserver(watcher);

    EXPECT_TRUE(list.removeElement(-1));
    EXPECT_FALSE(list.removeElement(0));
    EXPECT_FALSE(list.setElementFromField(-1, a.get()));
    EXPECT_FALSE(list.setElementFromField(INT32_MAX, a.get()));
    EXPECT_FALSE(list.insertElementFromField(1, a.get()));
    EXPECT_FALSE(list.insertElementFromField(-2, a.get()));
    EXPECT_FALSE(list.insertElementFromField(0, nullptr));
    EXPECT_FALSE(list.insertElementFromField(0, SG_Field::makeField(SG_Type::kSFImage).get()));
    EXPECT_EQ(list.getElementField(0), nullptr);
    EXPECT_EQ(watcher.updates, 0);

    EXPECT_TRUE(list.insertElementFromField(-1, a.get()));
    EXPECT_TRUE(list.insertElementFromField(0, b.get()));
    EXPECT_TRUE(list.setElementFromField(3, b.get()));
    EXPECT_EQ(elementsOf(list), textB + textA + padding + "|" + textB);
    EXPECT_TRUE(list.setElementFromField(-1, a.get()));
    EXPECT_TRUE(list.removeElement(2));
    EXPECT_TRUE(list.removeElement(-1));
    EXPECT_TRUE(list.copyFrom(&list));
    EXPECT_EQ(elementsOf(list), textB + textA);
    EXPECT_EQ(watcher.updates, 7);

    const auto copy = list.clone();
    list.clear();
    EXPECT_EQ(list.getCount(), 0);
    EXPECT_EQ(watcher.updates, 7);
    EXPECT_EQ(copy->getKind(), type);
    EXPECT_TRUE(list.copyFrom(copy.get()));
    EXPECT_EQ(elementsOf(list), textB + textA);
}

INSTANTIATE_TEST_SUITE_P(Fields, EveryList,
                         testing::Values(ListCase{SG_Type::kMFBool, "FALSE", "TRUE", "FALSE"},
                                         ListCase{SG_Type::kMFInt32, "1", "-2", "0"},
                                         ListCase{SG_Type::kMFTime, "1.5", "2", "0"},
                                         ListCase{SG_Type::kMFFloat, "1.5", "2", "0"},
                                         ListCase{SG_Type::kMFVec2f, "1 2", "3 4", "0 0"},
                                         ListCase{SG_Type::kMFColor, "1 0 0", "0 1 0", "0 0 0"},
                                         ListCase{SG_Type::kMFRotation, "1 0 0 1", "0 1 0 2", "0 0 1 0"},
                                         ListCase{SG_Type::kMFURL, "\"a\"", "\"b\"", "\"\""},
                                         ListCase{SG_Type::kMFNode, "Box {}", "Cone {}", "NULL"}));

TEST(Fields, KindsBehaveAsTheirStringType)
{
    const auto script = SG_Field::makeField(SG_Type::kMFScript);
    EXPECT_EQ(script->getType(), SG_Type::kMFString);
    EXPECT_STREQ(script->getTypeName(), "MFString");
    EXPECT_TRUE(script->copyFrom(SG_Field::makeField(SG_Type::kMFString).get()));
    EXPECT_EQ(SG_fieldCast<SG_MField>(script.get())->newElementField()->getKind(), SG_Type::kSFScript);
    EXPECT_EQ(SG_SFString("", SG_Type{20}).getKind(), SG_Type::kSFString);

    const SG_SFInt32 integer;
    EXPECT_FALSE(SG_SFFloat().copyFrom(&integer));
    EXPECT_STREQ(SG_SFRotation().getTypeName(), "SFRotation ");
    EXPECT_EQ(SG_SFRotation().getValue(), (SG_SFRotation::Value{0, 1, 0, 0}));
}

TEST(Fields, StringsKeepBytesAndTellNoTextFromEmpty)
{
    const std::string bytes = std::string("ab\0", 3) + std::string(100, 'c');
    SG_SFString source;
    SG_SFString copy("copy", "");
    EXPECT_TRUE(copy.hasText());
    copy.copyFrom(&source);
    EXPECT_FALSE(copy.hasText());

    source.setValueWithLength(bytes);
    source.copyFrom(&source);
    copy.copyFrom(source.clone().get());
    EXPECT_EQ(copy.getValue(), bytes);
    copy.setValue(bytes);
    EXPECT_EQ(copy.getValue(), "ab");
}

TEST(Fields, ImagesRefuseAbsurdSizes)
{
    const uint8_t pixels[] = {1, 2, 3, 4, 5, 6};
    SG_SFImage image("image", 2, 1, 3, pixels);
    for (const auto [width, height, components] :
         {std::array{65536, 65536, 4}, {-1, -1, 1}, {1, 1, 5}, {1, 1, -1}})
        EXPECT_FALSE(image.setValue(width, height, components));
    image.copyFrom(&image);
    EXPECT_EQ(textOf(&image), "2 1 3\n0x010203 0x040506");
    EXPECT_TRUE(image.setValue(0, 5, 3));
    EXPECT_TRUE(image.getValue().pixels.empty());
}

TEST(Fields, MisuseIsLogged)
{
    const LogCapture log;
    SG_SFBool field("on");
    Watcher watching;
    Watcher stranger;
    field.setScope(SG_Scope::kEventIn);
    field.setScope(SG_Scope{4});
    EXPECT_EQ(field.getScope(), SG_Scope::kEventIn);
    field.removeObserver(stranger);
    field.addObserver(watching);
    field.removeObserver(stranger);
    EXPECT_EQ(SG_Field::makeField(SG_Type::kMFImage), nullptr);
    for (const char* message :
         {"invalid scope 4 for field on", "removeObserver: no observers", "Assert: 0",
          "SG_Fiels::removeObserver: observer not observing", "Can't create unknown Field Type."})
        EXPECT_TRUE(log.contains(message)) << message;
}

TEST(Observers, AreToldNewestFirstWhateverTheyDoToTheList)
{
    auto field = std::make_unique<SG_SFInt32>();
    std::string order;
    std::array<std::unique_ptr<Watcher>, 4> watchers;
    for (char name = 'a'; auto& watcher : watchers) {
        watcher = std::make_unique<Watcher>();
        watcher->onUpdate = [&order, name](SG_Field*) { order += name; };
        field->addObserver(*watcher);
        ++name;
    }
    field->setValue(0);
    EXPECT_EQ(std::exchange(order, {}), "dcba");

    // This one leaves, destroys the observer after it, and notifies again from inside.
    Watcher meddler;
    meddler.onUpdate = [&](SG_Field*) {
        field->removeObserver(meddler);
        watchers[3].reset();
        field->changed();
    };
    field->addObserver(meddler);
    field->setValue(1);
    EXPECT_EQ(std::exchange(order, {}), "cbacba");

    watchers[1]->onUpdate = [&](SG_Field*) { field.reset(); };
    field->setValue(2);
    EXPECT_EQ(order, "c");
}

TEST(Observers, ThatWatchFieldsOfANodeAreToldOfThoseTheyWatchFirstAndNotOfTheDeletion)
{
    std::string told;
    struct Teller final : SG_Observer {
        Teller(std::string& told, const char* tag) : told(told), tag(tag) {}
        void update(SG_Field* field) override { told += tag + field->getName() + " "; }
        void nodeDeleted(SG_Node*) override { told += tag + "deleted "; }
        [[nodiscard]] bool watches(const SG_Field& field) const override
        {
            return field.getName() != "scale";
        }
        std::string& told;
        std::string tag;
    };
    SG_NodeRef node = SG_NodeCreator().createNode("Transform2D");
    auto& translation = *node->getFieldAs<SG_SFVec2f>("translation");
    Teller watcher(told, "w:");
    Teller observer(told, "o:");
    // The observer comes first, and is told last.
    translation.addObserver(observer);
    node->addFieldWatcher(watcher);
    node->addFieldWatcher(watcher);
    node->removeFieldWatcher(watcher);

    translation.setValue(1, 2);
    node->getFieldAs<SG_SFVec2f>("scale")->setValue(2, 2);
    node->getFieldAs<SG_SFFloat>("rotationAngle")->setValue(1);
    EXPECT_EQ(std::exchange(told, {}), "w:translation o:translation w:rotationAngle ");

    node->destroy();
    translation.setValue(5, 6);
    EXPECT_EQ(told, "");
    node->removeFieldWatcher(watcher);
}

TEST(Observers, ThatLeaveAListFromAnotherListsNotificationAreNotTold)
{
    SG_SFInt32 first;
    SG_SFInt32 second;
    Watcher later;
    Watcher sooner;
    Watcher remover;
    first.addObserver(later);
    first.addObserver(sooner);
    sooner.onUpdate = [&](SG_Field*) { second.setValue(1); };
    remover.onUpdate = [&](SG_Field*) {
        first.removeObserver(sooner);
        first.removeObserver(later);
    };
    second.addObserver(remover);

    first.setValue(1);
    EXPECT_EQ(sooner.updates, 1);
    EXPECT_EQ(remover.updates, 1);
    EXPECT_EQ(later.updates, 0);

    // A list of one whose observer leaves, and comes back, during its turn.
    SG_SFInt32 single;
    Watcher returning;
    returning.onUpdate = [&](SG_Field*) {
        single.removeObserver(returning);
        if (returning.updates == 1)
            single.addObserver(returning);
    };
    single.addObserver(returning);
    single.setValue(1);
    single.setValue(2);
    single.setValue(3);
    EXPECT_EQ(returning.updates, 2);
}

TEST(Observers, OfALongListAreLoadedStepsAheadAndMayStillLeaveDuringTheWalk)
{
    constexpr int kCount = 3'000;
    SG_SFInt32 field;
    std::vector<std::unique_ptr<Watcher>> watchers(kCount);
    for (auto& watcher : watchers) {
        watcher = std::make_unique<Watcher>();
        field.addObserver(*watcher);
    }
    // Told newest first: this one destroys the five that come next, which the walk has begun to load.
    constexpr int kMeddler = kCount - 10;
    watchers[kMeddler]->onUpdate = [&](SG_Field*) {
        for (int i = kMeddler - 5; i < kMeddler; ++i)
            watchers[i].reset();
    };
    field.setValue(1);
    int told = 0;
    for (const auto& watcher : watchers) {
        if (watcher) {
            EXPECT_EQ(watcher->updates, 1);
            told += watcher->updates;
        }
    }
    EXPECT_EQ(told, kCount - 5);
    EXPECT_GT(watchers.front()->deepestFetch, 1);
}

TEST(StringTable, NewerEntriesHideOlderOnes)
{
    SG_StringTable<const char*> table;
    table.add(std::string("ab"), "first");
    table.add("ab", "second");
    table.put("ba", "other");
    table.put("ab", "third");
    table.put("O", "bucket 0");
    EXPECT_EQ(table.keys(), (std::vector<std::string>{"O", "ba", "ab", "ab"}));
    EXPECT_STREQ(table.remove("ab"), "third");
    EXPECT_STREQ(table.get("ab"), "first");
    EXPECT_EQ(table.get("AB"), nullptr);

    // Growing and sweeping keep the entries and their order.
    table.add("ab", "fourth");
    for (int i = 0; i < 1000; ++i)
        table.put(std::to_string(i), "passing");
    for (int i = 0; i < 3000; ++i)
        EXPECT_STREQ(table.remove(std::to_string(i)), i < 1000 ? "passing" : nullptr);
    for (int i = 0; i < 3000; ++i) {
        table.add("ab", "passing");
        table.remove("ab");
    }
    EXPECT_STREQ(table.remove("ab"), "fourth");

    testing::internal::CaptureStdout();
    table.dump(false);
    EXPECT_TRUE(testing::internal::GetCapturedStdout().ends_with("](2)\nHashtable: 3 elements (98% free)\n"));
}

TEST(NodeTypes, EveryTypeIsMadeWithItsDeclaredFields)
{
    const LogCapture log;
    for (const SG_NodeType& type : SG_NodeTypeTable::getTypes()) {
        const SG_NodeRef node = create(type.name);
        ASSERT_EQ(node->getFieldCount(), std::ssize(type.fields)) << type.name;
        for (int index = 0; const SG_FieldDeclaration& declared : type.fields) {
            const SG_Field* field = node->getField(index);
            EXPECT_EQ(node->getFieldByName(declared.name), field);
            EXPECT_TRUE(field->getKind() == declared.type && field->getScope() == declared.scope
                        && field->isDefault() && field->getIndex() == index++)
                << type.name << "." << declared.name;
        }
    }
    EXPECT_EQ(log.problems(), "");
    EXPECT_EQ(create("BAP")->getFieldCount(), 296);
    EXPECT_EQ(create("Anim")->getFieldCount(), 19);
    EXPECT_EQ(SG_NodeCreator::createBuiltinNode(120)->getTypeName(), "BIFSConfig");
    EXPECT_FALSE(create("group"));
}

TEST(NodeTypes, FieldsMayOutliveTheirNodeAndLeaveOnAnyThread)
{
    SG_NodeRef node = create("Material2D");
    auto color = SG_fieldCast<SG_SFColor>(node->setField(0, nullptr).release());
    std::unique_ptr<SG_Field> filled = node->setField(1, SG_Field::makeField(SG_Type::kSFBool, "filled"));
    ASSERT_TRUE(color && filled);
    node.reset();

    color->setValue(0.25F, 0.5F, 1);
    std::thread([color] { delete color; }).join();
    EXPECT_TRUE(filled->copyFrom(filled.get()));
    filled.reset();

    // A field that does not fit in the open block gets its own allocation; the block outlives its scope.
    std::unique_ptr<SG_Field> inBlock;
    std::unique_ptr<SG_Field> outside;
    {
        const SG_FieldBlock block(
            SG_FieldBlock::measure([] { std::ignore = SG_Field::makeField(SG_Type::kSFInt32); }));
        inBlock = SG_Field::makeField(SG_Type::kSFInt32, "a");
        outside = SG_Field::makeField(SG_Type::kSFInt32, "b");
    }
    EXPECT_TRUE(outside->copyFrom(inBlock.get()));
    inBlock.reset();
    EXPECT_EQ(outside->getName(), "b");
}

TEST(NodeTypes, ANodeThatGainsFieldsKeepsTheOnesItHad)
{
    // The slots of a new node lie in its block until the first added field moves them to the heap.
    SG_NodeRef node = create("Material2D");
    std::vector<SG_Field*> before;
    for (int index = 0; index < node->getFieldCount(); ++index)
        before.push_back(node->getField(index));
    for (const char* name : {"a", "b", "c", "d", "e", "f"})
        ASSERT_TRUE(node->appendField(SG_Field::makeField(SG_Type::kSFInt32, name)));

    ASSERT_EQ(node->getFieldCount(), static_cast<int>(before.size()) + 6);
    for (size_t index = 0; index < before.size(); ++index)
        EXPECT_EQ(node->getField(static_cast<int>(index)), before[index]);
    EXPECT_EQ(node->getFieldByName("filled"), before[1]);
    EXPECT_EQ(node->getFieldByName("f")->getIndex(), node->getFieldCount() - 1);
    EXPECT_EQ(node->getFieldByName("f")->getContainer(), node.get());
}

TEST(NodeTypes, DefaultsAreRead)
{
    const std::array<const char*, 3> cases[] = {
        {"Transform", "rotation", "0 0 1 0"},
        {"TouchSensor", "enabled", "TRUE"},
        {"TimeSensor", "loop", "FALSE"},
        {"PerceptualParameters", "timeLimit1", "0.02"},
        {"NavigationInfo", "type", "[ \"WALK\" \n     \"ANY\" \n     ]"},
        {"Extrusion", "spine", "[ 0 0 0, 0 1 0 ]"},
        {"AudioBuffer", "phaseGroup", "[ 1 ]"},
        {"AcousticScene", "reverbTime", "[ 0 ]"},
        {"FontStyle", "style", "\"PLAIN\""},
        {"FAP", "open_jaw", "2147483647"},
        {"QuantizationParameter", "position2DMin", "-3.40282e+38 -3.40282e+38"},
        {"MovieInfo", "duration", "3.6e+06"},
    };
    for (const auto& [type, name, expected] : cases)
        EXPECT_EQ(textOf(create(type)->getFieldByName(name)), expected) << type << "." << name;
    EXPECT_EQ(create("MediaControl")->getFieldAs<SG_SFTime>("mediaStopTime")->getValue(), DBL_MAX);
    EXPECT_TRUE(create("MediaInfo")->getFieldAs<SG_SFString>("url")->hasText());
}

} // namespace
