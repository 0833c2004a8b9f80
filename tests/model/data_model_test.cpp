// The model base: sets of models by id, language-keyed texts, binding to the game state with
// "cacheRefresh" in binding order, and the data-file loader.
#include <gtest/gtest.h>

#include <regex>

#include "model/model_fixture.h"
#include "platform/trace.h"
#include "player/model/actor.h"
#include "player/model/room_layer.h"
#include "utils/encrypt_util.h"

namespace vintrel::model::testing {
namespace {

using events::ModelEvent;
using platform::TraceCapture;

// A bound model that records when it refreshes.
class Probe : public DataModel {
 public:
  // The log is borrowed and must outlive the probe. It may be null, and then refreshes are not
  // recorded.
  Probe(std::string id, std::vector<std::string>* log) : DataModel(std::move(id)), log_(log) {}
  // Takes the view of the namespace again on each refresh, because newData() starts a fresh game
  // state. Asking for the namespace also creates it, empty, if it is not there yet.
  void refresh() override {
    _cache = _sessionNamespace("probes." + _id);
    if (log_) log_->push_back(_id);
  }
  std::vector<std::string>* log_;
};

// A model with a plain number to sort by. Models made by create() start with rank 0 and get their
// rank from the test afterwards.
class Ranked : public DataModel {
 public:
  explicit Ranked(std::string id, double rank = 0) : DataModel(std::move(id)), rank(rank) {}
  static std::shared_ptr<Ranked> create(std::string id) { return std::make_shared<Ranked>(std::move(id)); }
  double rank;
};

TEST(DataModelSetTest, CreatesOnDemandKeepsOrderAndSorts) {
  DataModelSet<Ranked> set;
  auto a = set.getModel("a");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->id(), "a");
  EXPECT_EQ(set.getModel("a"), a);
  // With false the call only looks: nothing is created, so the count below is still 1.
  EXPECT_EQ(set.getModel("b", false), nullptr);
  EXPECT_FALSE(set.contains("b"));
  EXPECT_EQ(set.numModels(), 1);

  set.getModel("b");
  set.getModel("c");
  // Removal hands back the model, or null when there is none. The gap closes and the order stays,
  // so "c" moves from position 2 to position 1.
  EXPECT_EQ(set.removeModel("b")->id(), "b");
  EXPECT_EQ(set.removeModel("b"), nullptr);
  ASSERT_EQ(set.numModels(), 2);
  EXPECT_EQ(set.getModelAt(0)->id(), "a");
  EXPECT_EQ(set.getModelAt(1)->id(), "c");
  EXPECT_EQ(set.getModelAt(2), nullptr);
  // Positions outside the range give null on both sides, so callers can probe without checking the
  // count first.
  EXPECT_EQ(set.getModelAt(-1), nullptr);

  DataModelSet<Ranked> ranks;
  ranks.getModel("two")->rank = 2;
  ranks.getModel("ten")->rank = 10;
  ranks.getModel("one")->rank = 1;
  // The key is compared as a number, in ascending order: 1, 2, 10. Compared as text, 10 would come
  // before 2.
  ranks.sortModelsBy([](const Ranked& r) { return r.rank; });
  EXPECT_EQ(ranks.getModelAt(0)->id(), "one");
  EXPECT_EQ(ranks.getModelAt(1)->id(), "two");
  EXPECT_EQ(ranks.getModelAt(2)->id(), "ten");
}

TEST(DataModelSetTest, TwoElementsWithOneIdReadIntoOneModel) {
  auto root = platform::parseMarkupRoot(
      "<actors><actor id='x' asset='one' regX='4'/><actor id='x' asset='two'/><actor id='y'/></actors>");
  DataModelSet<Actor> actors;
  actors.parse(root.doc, root.node, "actor");
  ASSERT_EQ(actors.numModels(), 2);
  // The second element with id x is read over the first. It has an asset, so "two" replaces "one";
  // it has no regX, so the 4 read earlier stays.
  EXPECT_EQ(actors.getModel("x")->asset(), "two");
  EXPECT_EQ(actors.getModel("x")->regX(), 4);
}

TEST(DataModelTest, LanguageKeyedTexts) {
  auto root = platform::parseMarkupRoot(
      "<t><a><es>hola</es><en>hello</en></a><b/><c>plain</c><d><en>rich <b>bold</b> text</en></d></t>");
  pugi::xml_node a = root.node.child("a");
  // The key is static and outlasts a test, so a test that depends on the language has to set it
  // itself.
  DataModel::setLanguageKey("en");
  EXPECT_EQ(DataModel::_selectLanguage(a), "hello");
  DataModel::setLanguageKey("fr");
  EXPECT_EQ(DataModel::_selectLanguage(a), "hola");  // no child of that name: the first child
  DataModel::setLanguageKey("");                    // no language chosen yet
  EXPECT_EQ(DataModel::_selectLanguage(a), "hola");
  // An element without content and a null node both give empty text, so callers need not check for
  // either.
  EXPECT_EQ(DataModel::_selectLanguage(root.node.child("b")), "");
  EXPECT_EQ(DataModel::_selectLanguage(pugi::xml_node()), "");
  // Without child elements the element's own text is the result, whatever the language.
  EXPECT_EQ(DataModel::_selectLanguage(root.node.child("c")), "plain");
  DataModel::setLanguageKey("en");
  // The chosen child's content comes back as markup, so formatting tags inside it survive.
  EXPECT_EQ(DataModel::_selectLanguage(root.node.child("d")), "rich <b>bold</b> text");
}

class BindingTest : public ModelTest {};

TEST_F(BindingTest, RefreshReachesBoundModelsInBindingOrderWithoutKeepingThemAlive) {
  std::vector<std::string> log;
  // The ids are deliberately not in alphabetical order, so the log can tell binding order from
  // sorting by id.
  auto second = std::make_shared<Probe>("second", &log);
  auto first = std::make_shared<Probe>("first", &log);
  auto third = std::make_shared<Probe>("third", &log);
  second->setCacheEnabled(true);
  first->setCacheEnabled(true);
  third->setCacheEnabled(true);
  EXPECT_EQ(log, (std::vector<std::string>{"second", "first", "third"}));  // each refreshes at once
  // Binding alone leaves an empty namespace in the game state.
  EXPECT_TRUE(session().hasNamespace("probes.first"));

  log.clear();
  std::weak_ptr<Probe> gone = first;
  first.reset();
  EXPECT_TRUE(gone.expired());  // the store's listener does not keep it
  store().newData();
  EXPECT_EQ(log, (std::vector<std::string>{"second", "third"}));

  // Unbound: no refresh, no view.
  log.clear();
  // Unbinding drops the model from later refreshes and leaves its view unbound, so the cache must
  // not be relied on until the model is bound again.
  third->setCacheEnabled(false);
  EXPECT_FALSE(third->cache().bound());
  second->setCacheEnabled(true);  // already bound: nothing happens
  store().newData();
  EXPECT_EQ(log, (std::vector<std::string>{"second"}));
  // Rebinding puts a model at the end of the order.
  third->setCacheEnabled(true);
  auto fourth = std::make_shared<Probe>("fourth", &log);
  fourth->setCacheEnabled(true);
  log.clear();
  store().newData();
  EXPECT_EQ(log, (std::vector<std::string>{"second", "third", "fourth"}));
}

// ------------------------------------------------------------------ loader

class LoaderTest : public ModelTest {
 protected:
  struct Result {
    bool complete = false, error = false;
  };
  // Subscribes before loading, because without a scheduler the report comes while load() is still
  // running. The handlers write to the local result, so they must not run after the return. With a
  // scheduler both flags are still false at that point.
  Result load(XMLLoader& loader, const std::string& id, bool noCache = false) {
    Result r;
    auto s1 = loader.subscribe(XMLLoader::COMPLETE, [&](platform::Event&) { r.complete = true; });
    auto s2 = loader.subscribe(XMLLoader::IO_ERROR, [&](platform::Event&) { r.error = true; });
    loader.load(id, noCache);
    return r;
  }
};

TEST_F(LoaderTest, AddressAndCacheBustingQuery) {
  auto loader = std::make_shared<XMLLoader>();
  // The fixture serves file texts by path. The key is the full path that the loader builds: base
  // address, "xml/", the id and ".xml".
  files["xml/a.xml"] = "<a/>";
  EXPECT_TRUE(load(*loader, "a").complete);
  EXPECT_EQ(loader->address(), "xml/a.xml");
  EXPECT_EQ(loader->id(), "a");

  EXPECT_TRUE(load(*loader, "a", true).complete);  // the query never reaches the file read
  EXPECT_TRUE(std::regex_match(loader->address(), std::regex(R"(xml/a\.xml\?\d+(\.\d+)?)"))) << loader->address();

  // The permission to cache overrides the request for no caching, so the address has no query
  // again. It is a static setting and applies to other loaders too.
  XMLLoader::setAllowCaching(true);
  load(*loader, "a", true);
  EXPECT_EQ(loader->address(), "xml/a.xml");

  XMLLoader::setBaseURL("data/");
  // The same id now leads to another file; the root name b, in place of a, shows which one was
  // read.
  files["data/xml/a.xml"] = "<b/>";
  EXPECT_TRUE(load(*loader, "a").complete);
  EXPECT_STREQ(loader->root().node.name(), "b");
}

TEST_F(LoaderTest, PlainOrEncipheredText) {
  auto loader = std::make_shared<XMLLoader>();
  // Nothing in the file name marks the text as enciphered. The loader goes by the content: text
  // that does not start as markup is deciphered first.
  auto secret = utils::EncryptUtil::encrypt("<room grid='main'/>");
  ASSERT_TRUE(secret);
  files["xml/secret.xml"] = *secret;
  ASSERT_TRUE(load(*loader, "secret").complete);
  EXPECT_STREQ(loader->root().node.attribute("grid").value(), "main");

  // A byte-order mark or white space before "<" is still plain markup.
  files["xml/bom.xml"] = "\xEF\xBB\xBF  \n<bom/>";
  ASSERT_TRUE(load(*loader, "bom").complete);
  EXPECT_STREQ(loader->root().node.name(), "bom");
}

TEST_F(LoaderTest, FailuresReportAnErrorNotACompletion) {
  // The parser reports the place of the mismatch: "<room>" takes offsets 0 to 5, "<layers>" 6 to
  // 13 and "</" 14 and 15, so the wrong closing name starts at 16. The garbled text does not begin
  // with "<", so it fails at deciphering and never gets to the parser.
  files["xml/broken.xml"] = "<room><layers></room>";
  files["xml/garbled.xml"] = "not a cipher text at all";
  struct Case {
    std::string id;
    std::string reason;
  };
  for (const Case& c : {Case{"missing", "xml/missing.xml could not be read"},
                        Case{"broken", "xml/broken.xml is not well-formed markup (Start-end tags mismatch at offset 16)"},
                        Case{"garbled", "xml/garbled.xml could not be deciphered"},
                        Case{"../secret", "\"../secret\" is not a data file id"},
                        Case{"", "\"\" is not a data file id"}}) {
    // A new capture for each case, so that a line traced by an earlier one cannot satisfy the
    // check.
    TraceCapture trace;
    auto loader = std::make_shared<XMLLoader>();
    Result r = load(*loader, c.id);
    EXPECT_FALSE(r.complete) << c.id;
    EXPECT_TRUE(r.error) << c.id;
    EXPECT_EQ(loader->error(), c.reason);
    EXPECT_TRUE(trace.contains("[XMLLoader] " + c.reason + ".")) << c.id;
    // After a failure no document is left to read; error() holds the reason.
    EXPECT_FALSE(loader->data());
  }
}

TEST_F(LoaderTest, ASchedulerDefersTheReport) {
  std::vector<std::function<void()>> queue;
  // The scheduler is static and this one refers to the local queue, so it must not be called after
  // the test ends.
  XMLLoader::setScheduler([&](std::function<void()> fn) { queue.push_back(std::move(fn)); });
  files["xml/a.xml"] = "<a/>";
  auto loader = std::make_shared<XMLLoader>();
  Result r = load(*loader, "a");
  EXPECT_FALSE(r.complete);
  EXPECT_TRUE(loader->loading());
  ASSERT_EQ(queue.size(), 1u);
  bool complete = false;
  // The report is still waiting in the queue, so a handler subscribed after load() hears it as
  // well.
  auto sub = loader->subscribe(XMLLoader::COMPLETE, [&](platform::Event&) { complete = true; });
  queue[0]();
  EXPECT_TRUE(complete);
  EXPECT_FALSE(loader->loading());

  // A loader that goes before its report hears nothing and breaks nothing.
  queue.clear();
  auto doomed = std::make_shared<XMLLoader>();
  doomed->load("a");
  // The queued function is still there and is run below, so it must not touch the loader without
  // finding out whether it still exists.
  doomed.reset();
  ASSERT_EQ(queue.size(), 1u);
  queue[0]();
}

}  // namespace
}  // namespace vintrel::model::testing
