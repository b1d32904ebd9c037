#include "CORE/ModuleSystem/IModuleWrapper.h"
#include "CORE/ModuleSystem/ModuleManager.h"
#include "CORE/ModuleSystem/ModuleValidator.h"
#include "Tests/CoreModuleSystem/ModuleTesting.h"
#include "Tests/Support/FixtureModules.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

namespace {

using Korvel::Common::ActionParameters;
using Korvel::CORE::IModuleManager;
using Korvel::CORE::IModuleWrapper;
using Korvel::CORE::ModuleValidator;
using Korvel::Testing::ModuleRoot;

/// A module that only answers its product code.
class CodeModule : public Korvel::Common::IModule {
public:
    explicit CodeModule(ProductCodes code) : _code(code) {}
    Korvel::Common::ModuleAction GetAction(unsigned int, const ActionParameters& parameters) override {
        return Korvel::Common::ModuleAction(parameters);
    }
    std::vector<std::string> GetOutputExtensionFiles() override { return {}; }
    ProductCodes GetProductCode() override { return _code; }

private:
    ProductCodes _code;
};

/// The loader seam of the validator: a fixed set of modules.
class FixedModuleManager : public Korvel::Testing::FixtureModules {
public:
    explicit FixedModuleManager(std::initializer_list<int> codes) {
        for (int code : codes)
            Add(static_cast<ProductCodes>(code), std::make_shared<CodeModule>(static_cast<ProductCodes>(code)));
    }
};

ProductCodes Code(int value) { return static_cast<ProductCodes>(value); }

class ModuleValidatorTest : public testing::Test, public ModuleRoot {
protected:
    ModuleValidator Validator(std::initializer_list<int> loaded) {
        return ModuleValidator(std::make_unique<FixedModuleManager>(loaded));
    }
};

TEST_F(ModuleValidatorTest, NothingIsValidBeforeSetAndTheMissingEnablementIsReportedOncePerSet) {
    ModuleValidator validator(std::make_unique<FixedModuleManager>(std::initializer_list<int>{1}));
    EXPECT_TRUE(validator.IsLoadedModule(Code(1)));
    EXPECT_FALSE(validator.IsModuleValid(Code(1)));
    EXPECT_FALSE(validator.IsModuleValid(Code(1)));
    EXPECT_TRUE(validator.GetValidModule(Code(1)).expired());
    EXPECT_FALSE(validator.GetLoadedModule(Code(1)).expired());
    auto lines = Korvel::Testing::FindLogLines(root.LogFile(), "TABULO(1) module is not configured");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, "WRN");

    validator.Set({});
    EXPECT_FALSE(validator.IsModuleValid(Code(1)));
    EXPECT_EQ(Count("TABULO(1) module is not configured"), 2u);

    validator.Set({Code(1)});
    EXPECT_TRUE(validator.IsModuleValid(Code(1)));
    EXPECT_FALSE(validator.GetValidModule(Code(1)).expired());
}

TEST_F(ModuleValidatorTest, AnEnabledProductWithoutItsLibraryIsNotValid) {
    ModuleValidator validator(std::make_unique<FixedModuleManager>(std::initializer_list<int>{1}));
    validator.Set({Code(1), Code(8)});
    const auto valid = validator.GetValidModules();
    ASSERT_EQ(valid.size(), 1u);
    EXPECT_EQ(valid[0].lock()->GetProductCode(), Code(1));
    EXPECT_FALSE(validator.IsModuleValid(Code(8)));
    EXPECT_TRUE(validator.GetLoadedModule(Code(8)).expired());
    const auto lines = Korvel::Testing::FindLogLines(root.LogFile(), "DELVAR(8) module is not loaded");
    ASSERT_EQ(lines.size(), 2u);  // every such question warns
    EXPECT_EQ(lines[0].level, "WRN");
}

TEST_F(ModuleValidatorTest, LoadedButNotEnabledProductsAreReportedByTheirOwnRule) {
    const struct {
        int code;
        const char* message;  // "" when nothing is reported
        const char* level;
    } cases[] = {
        {30, "", ""},
        {31, "", ""},
        {28, "", ""},
        {6, "", ""},
        {8, "DELVAR(8) module is not configured", "VER"},
        {1, "TABULO(1) module is not configured", "WRN"},
    };
    ModuleValidator validator(std::make_unique<FixedModuleManager>(std::initializer_list<int>{1, 6, 8, 28, 30, 31}));
    validator.Set({});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_FALSE(validator.IsModuleValid(Code(c.code)));
        if (*c.message) {
            const auto lines = Korvel::Testing::FindLogLines(root.LogFile(), c.message);
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].level, c.level);
        }
    }
    EXPECT_EQ(Count("module is not configured"), 2u);
    EXPECT_TRUE(validator.GetValidModules().empty());
}

TEST_F(ModuleValidatorTest, AWrapperOfAFileThatIsNoLibraryAnswersNothing) {
    const auto junk = PlaceText("Korvel.Agent.Junk.Library.so", "not a library");
    {
        IModuleWrapper wrapper(junk.string(), dependencies);
        EXPECT_FALSE(wrapper.IsLoaded());
        EXPECT_EQ(wrapper.GetProductCode(), NONE_PRODUCT);
        ActionParameters parameters;
        parameters.Set<std::uint32_t>("Kept", 7);
        const auto action = wrapper.GetAction(1070, parameters);
        EXPECT_FALSE(action.GetFunction());
        EXPECT_EQ(action.GetActionCode(), 0u);
        EXPECT_TRUE(action.GetParameters().Exist("Kept"));
        EXPECT_TRUE(wrapper.GetOutputExtensionFiles().empty());
    }
    EXPECT_EQ(Count("Skipping release module " + junk.string()), 1u);
}

TEST_F(ModuleValidatorTest, AWrapperForwardsToTheModuleOfALoadedLibrary) {
    const auto library = Place("FixtureEight", "Korvel.Agent.Eight.Library.so");
    {
        IModuleWrapper wrapper(library.string(), dependencies);
        ASSERT_TRUE(wrapper.IsLoaded());
        EXPECT_EQ(wrapper.GetProductCode(), Code(8));
        EXPECT_EQ(wrapper.GetOutputExtensionFiles(), std::vector<std::string>{".jsontabulo"});
        const auto action = wrapper.GetAction(1000, ActionParameters());
        ASSERT_TRUE(action.GetFunction());
        EXPECT_EQ(action.GetFunction()().GetMessage(), "fixture 8 1000");
    }
    EXPECT_EQ(Count("Releasing module " + library.string()), 1u);
    EXPECT_EQ(Count(library.string() + " was fully loaded"), 1u);
}

TEST_F(ModuleValidatorTest, TheLoaderIsReleasedOnAThreadOfItsOwn) {
    Place("FixtureOne", "Korvel.Agent.One.Library.so");
    {
        ModuleValidator validator(std::make_unique<Korvel::CORE::ModuleManager>(dependencies));
        validator.Set({Code(1)});
        EXPECT_TRUE(validator.IsModuleValid(Code(1)));
    }
    const auto lines = Korvel::Testing::FindLogLines(root.LogFile(), "Module created");
    ASSERT_EQ(lines.size(), 1u);
    // The loader's destructor traces on the validator's release thread.
    bool onDeleter = false;
    for (const auto& line : Korvel::Testing::ReadLogLines(root.LogFile())) {
        const auto parsed = Korvel::Testing::ParseLogLine(line);
        if (parsed && parsed->thread.rfind("TH:ValidatorDeleter", 0) == 0) onDeleter = true;
    }
    EXPECT_TRUE(onDeleter);
    EXPECT_EQ(Count("Timeout releasing moduleManager"), 0u);
}

TEST_F(ModuleValidatorTest, SetAndTheQuestionsMayRunOnSeveralThreadsAtOnce) {
    Korvel::Testing::LogAtLevel(2);
    ModuleValidator validator(std::make_unique<FixedModuleManager>(std::initializer_list<int>{1, 8, 30}));
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            while (!go) std::this_thread::yield();
            for (int i = 0; i < 300; ++i) {
                if (t == 0)
                    validator.Set(i % 2 ? std::vector<ProductCodes>{Code(1), Code(8)} : std::vector<ProductCodes>{});
                else if (t == 1)
                    validator.IsModuleValid(Code(1 + (i % 3) * 7));
                else if (t == 2)
                    validator.GetValidModules();
                else
                    validator.GetValidModule(Code(8));
            }
        });
    go = true;
    for (auto& thread : threads) thread.join();
    validator.Set({Code(30)});
    EXPECT_TRUE(validator.IsModuleValid(Code(30)));
}

}  // namespace
