// The order leaves that write an order's own data (create, update, copy) and move it through
// its life (publish, archive, unarchive, delete).

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "api/input.hpp"
#include "api/query.hpp"
#include "api/request.hpp"
#include "cmd/order.hpp"
#include "json/describe.hpp"
#include "json/output.hpp"

namespace zem::cmd {
namespace {

// Turns the order editing commands into HTTP requests and registers them on the command tree.
// registerOrderEditCommands gives each leaf a handler and binds the leaf's flags to the options
// that the handler later reads. A handler works out the order ID, builds a sparse JSON body, sends
// it and prints the order from the reply; create needs no ID, and delete has neither body nor
// record. Update with a state, copy and publish fetch the order first, because its current state
// decides whether or how the write is made. kTransitions holds the state changes that update
// accepts.
struct Transition {
    std::string_view from;
    // Six slots fit the longest row, in-edit. Shorter rows leave the rest as empty views, so an
    // empty target would be found in them; runOrderUpdate never asks about an empty state.
    std::array<std::string_view, 6> to;
};

// Which state an order may be moved to from its current one; a state not listed here (done,
// cancelled, template) allows no change at all.
// clang-format off
constexpr Transition kTransitions[] = {
    {"in-edit",     {"not-started", "in-progress", "paused", "problem", "done", "cancelled"}},
    {"not-started", {"in-progress", "paused", "problem", "done", "cancelled"}},
    {"in-progress", {"paused", "problem", "done", "cancelled"}},
    {"paused",      {"in-progress", "problem", "done", "cancelled"}},
    {"problem",     {"in-progress", "paused", "done", "cancelled"}},
};
// clang-format on

bool mayTransfer(std::string_view from, std::string_view to) {
    // The first row with a matching from decides, so a second row for the same state would never
    // be reached. From paused, problem is found and gives true; not-started is not in that row and
    // gives false.
    for (const auto& t : kTransitions)
        if (t.from == from) return std::find(t.to.begin(), t.to.end(), to) != t.to.end();
    // A state name unknown to the table is refused here too, so a new state needs its own row
    // before update can move orders out of it.
    return false;
}

// Whether the body carries automaticCompletion although the flag was not given.
enum class AutomaticCompletion { always, whenGiven };

// Builds the sparse order body from the editing flags: a flag that carries no value leaves its
// key out, so the server keeps what it has stored.
// The values of the editing flags of create and update (create has no --order-id and --state).
struct OrderEditOptions {
    std::int64_t orderID = 0;
    std::string lang;
    std::string name, description, comments;
    std::int64_t priority = 0;
    std::string startDate, dueDate;
    std::int64_t assigneeID = 0;
    // Optional, so that an explicit false can be told from a flag that was not given; a plain bool
    // would send false on updates that do not mention it.
    std::optional<bool> canBeTakenOver;
    std::optional<std::string> customOrderID;
    bool automaticCompletion = true;
    std::optional<bool> automaticCompletionGiven;
    std::string state;
    std::optional<std::string> bodyFile;  // --body-file
};

struct OrderCopyOptions {
    std::int64_t orderID = 0;
    std::string lang;
    std::string state;
    std::string startDate, endDate;
    bool useLatestInstruction = false;
};

// The leaves that name one order (publish also takes --start-date).
struct OrderIDOptions {
    std::int64_t orderID = 0;
    std::string startDate;
};

// The name is passed separately because create may take it from the first argument. Empty strings
// and zero numbers count as not given: with whenGiven, the name "A" and priority 3 and nothing
// else set, the body holds just those two keys.
std::string createOrderEditJSON(const std::string& name, const OrderEditOptions& options,
                                AutomaticCompletion completion) {
    const std::string& state = options.state;
    json::Value::Object body;
    if (!name.empty()) body["name"] = name;
    if (!options.description.empty()) body["description"] = options.description;
    if (!options.comments.empty()) body["comments"] = options.comments;
    // 0 is the flag's default and skips the range check, so --priority 0 behaves like no flag. 1
    // and 10 pass, while 11 and -1 end in a usage error before the write is sent.
    if (auto priority = options.priority; priority != 0) {
        if (priority < 1 || priority > 10) fatal("Priority must be between 1 and 10", ErrorKind::usage);
        body["priority"] = priority;
    }
    if (!state.empty()) body["state"] = state;
    if (!options.startDate.empty()) body["startDate"] = options.startDate;
    if (!options.dueDate.empty()) body["dueDate"] = options.dueDate;
    if (options.assigneeID != 0) body["assigneeId"] = options.assigneeID;
    if (options.canBeTakenOver) body["canBeTakenOver"] = *options.canBeTakenOver;
    if (options.customOrderID) {
        const std::string& custom = *options.customOrderID;
        // The optional is set here, so an empty string was asked for. It goes out as an explicit
        // null, the reset that the help of update describes; leaving the key out would keep the
        // stored id.
        body["customOrderId"] = custom.empty() ? json::Value(nullptr) : json::Value(custom);
    }
    // An update that does not name the flag must not switch an order that requires manual
    // completion back to automatic completion.
    if (completion == AutomaticCompletion::always || options.automaticCompletionGiven)
        body["automaticCompletion"] = options.automaticCompletion;
    return api::encodeBody(json::Value(body));
}

void runOrderCreate(const OrderEditOptions& options, const cli::Args& args) {
    api::requireConfig();
    const std::string path = "api/order";
    http::Values query;
    std::string body;
    // A whole body given by the caller replaces the one built from flags: the editing flags are
    // not read, the name check is skipped and query stays empty, so --lang has no part in the
    // request either.
    if (auto given = api::givenBody(options.bodyFile, args)) {
        body = std::move(*given);
    } else {
        query = api::langQuery(options.lang);
        std::string name = options.name;
        // --name wins; the first argument counts when the flag is empty. With both empty the run
        // ends before the order is sent.
        if (name.empty() && !args.empty()) name = args[0];
        if (name.empty()) fatal("No name of order specified", ErrorKind::usage);
        body = createOrderEditJSON(name, options, AutomaticCompletion::always);
    }
    auto resp = api::sendOrFail(api::call("POST", path, body, query), "Error creating order: ");
    records::order order;
    api::printReply(resp, order);
}

void runOrderUpdate(const OrderEditOptions& options, const cli::Args& args) {
    api::requireConfig();
    auto id = api::getID(options.orderID, args, "order-id");
    const std::string path = orderPath(id);
    const http::Values query = api::langQuery(options.lang);

    // Without --state there is no extra request. With it the stored state is fetched first, so
    // that a move missing from kTransitions is refused before the PATCH.
    if (const std::string& state = options.state; !state.empty()) {
        records::order current;
        valueOrFatal(api::fetchInto(orderPath(id), "Error receiving order: ", current));
        // Naming the state the order already has passes without a table look-up, so done to done
        // gets through although done has no row. A template order given not-started fails here.
        if (current.State != state && !mayTransfer(current.State, state))
            fatal("<" + state + "> is not a valid state to transfer to from <" + current.State + ">");
    }

    // The first argument is the order ID here, so a new name can come from --name alone.
    std::string body = createOrderEditJSON(options.name, options, AutomaticCompletion::whenGiven);
    auto resp = api::sendOrFail(api::call("PATCH", path, body, query), "Error updating order: ");
    records::order order;
    api::printReply(resp, order);
}

void runOrderCopy(const OrderCopyOptions& options, const cli::Args& args) {
    api::requireConfig();
    auto id = api::getID(options.orderID, args, "order-id");

    records::order current;
    valueOrFatal(api::fetchInto(orderPath(id), "Error receiving order: ", current));
    // Needs the stored state, hence the fetch above. A template order becomes a dated one through
    // runOrderPublish, which posts to the same /copy path.
    if (current.State == "template") fatal("Order must not be in \"template\" state");

    json::Value::Object body;
    // Set without an empty check, since --state defaults to not-started and so supplies a value
    // when the flag is absent.
    body["state"] = options.state;
    if (!options.endDate.empty()) body["endDate"] = options.endDate;
    if (!options.startDate.empty()) body["startDate"] = options.startDate;
    if (options.useLatestInstruction) body["useLatestInstruction"] = true;

    auto resp = api::sendOrFail(
        api::call("POST", orderPath(id) + "/copy", api::encodeBody(json::Value(body)), api::langQuery(options.lang)),
        "Error copying order: ");
    records::order order;
    api::printReply(resp, order);
}

// Chooses the request from the stored state. An in-edit order gets a PATCH on its own path with
// the state not-started. A template gets a POST to its /copy path with that state and the start
// date, so the template itself is not patched. Other states end the run before a write.
void runOrderPublish(const OrderIDOptions& options, const cli::Args& args) {
    api::requireConfig();
    auto id = api::getID(options.orderID, args, "order-id");

    records::order current;
    valueOrFatal(api::fetchInto(orderPath(id), "Error receiving order: ", current));

    std::string method;
    std::string path = orderPath(id);
    json::Value::Object body{{"state", "not-started"}};
    if (current.State == "template") {
        // Publishing a scheduled order makes the dated order for one start date from its template.
        const std::string& startDate = options.startDate;
        // Checked here and not by a required flag, because the need for a date is known only once
        // the state has been fetched. For an in-edit order a given --start-date is not sent.
        if (startDate.empty()) fatal("For a template order you have to specify a start date");
        body["startDate"] = startDate;
        method = "POST";
        path += "/copy";
    } else if (current.State == "in-edit") {
        method = "PATCH";
    } else {
        // method is still empty on this branch, so the call below relies on fatal ending the run.
        fatal("The order is in the state \"" + current.State +
              "\", but has to be in the state \"in-edit\" or \"template\"");
    }

    auto resp = api::sendOrFail(api::call(method, path, api::encodeBody(json::Value(body))), "Error publishing order: ");
    records::order order;
    api::printReply(resp, order);
}

// Shared by archive and unarchive, which differ in the value sent and in the word put into the
// error text. With "Archiving" a failure message starts with "Error while Archiving ", followed by
// the order's path.
void setArchived(const OrderIDOptions& options, const cli::Args& args, bool archived, std::string_view failWord) {
    auto id = api::getID(options.orderID, args, "order-id");
    json::Value body = json::Value::Object{{"archived", archived}};
    api::requireConfig();
    const std::string path = orderPath(id);
    auto resp = api::sendOrFail(api::call("PATCH", path, api::encodeBody(body)), "Error while " + std::string(failWord) + " " + path + ": ");
    records::order order;
    api::printReply(resp, order);
}

void runOrderArchive(const OrderIDOptions& options, const cli::Args& args) {
    setArchived(options, args, true, "Archiving");
}

void runOrderUnarchive(const OrderIDOptions& options, const cli::Args& args) {
    setArchived(options, args, false, "un-archiving");
}

// Decodes no record from the reply, which fits the json::printsNothing() in its registration. The
// handler makes no state check of its own before the DELETE.
void runOrderDelete(const OrderIDOptions& options, const cli::Args& args) {
    auto id = api::getID(options.orderID, args, "order-id");
    api::sendOrFailRunning(api::call("DELETE", orderPath(id)));
}

// Create and update both call this, so a flag added here appears on both and needs its place in
// createOrderEditJSON. --custom-order-id stays out because the two commands describe it
// differently; --lang is bound here but not added.
void addOrderCreateFlags(cli::Command& cmd, OrderEditOptions& options) {
    auto& f = cmd.flags();
    f.addText("name", "n", "", "Name of the order");
    f.addText("description", "d", "", "Description of the order");
    f.addText("comments", "c", "", "Comments (additional data) of the order");
    f.addInt("priority", "p", 0, "The priority of the order, must be a number between 1 and 10");
    f.addText("start-date", "", "",
              "The start date for this order, must be a ISO 8601 formatted string (e.g: 2018-10-04T10:35:52.984Z)");
    f.addText("due-date", "", "",
              "The due date for this order, must be a ISO 8601 formatted string (e.g: 2018-10-04T10:35:52.984Z)");
    f.addInt("assignee-id", "", 0, "The user id to whom the order should be assigned to");
    f.addBool("can-be-taken-over", "", false, "Set whether the order can be taken over by another user");
    f.addBool("automatic-completion", "", true,
              "Set true for completing an order automatically or false to require manual completion");
    cmd.bind("lang", options.lang);
    cmd.bind("name", options.name);
    cmd.bind("description", options.description);
    cmd.bind("comments", options.comments);
    cmd.bind("priority", options.priority);
    cmd.bind("start-date", options.startDate);
    cmd.bind("due-date", options.dueDate);
    cmd.bind("assignee-id", options.assigneeID);
    cmd.bind("can-be-taken-over", options.canBeTakenOver);
    cmd.bind("automatic-completion", options.automaticCompletion);
    // One flag feeds two fields. Without it the bool stays true and the optional empty, so create
    // sends true and update sends nothing. With =false both fields hold false and both commands
    // send it.
    cmd.bind("automatic-completion", options.automaticCompletionGiven);
}

// The help text spells out kTransitions by hand, so a change to the table has to be repeated here,
// and in the choices below when a new target state appears.
void addOrderUpdateFlags(cli::Command& cmd, OrderEditOptions& options) {
    cmd.flags().addText(
        "state", "", "",
        "The future state of the order.\n"
        "Orders in state <in-edit> can be changed to <not-started>, <in-progress>, <paused>, <problem>, "
        "<done> and <cancelled>.\n"
        "Orders in state <not-started> can be changed to <in-progress>, <paused>, <problem>, <done>, "
        "<cancelled>.\n"
        "Orders in state <in-progress> can be changed to <paused>, <problem>, <done>, and <cancelled>.\n"
        "Orders in state <paused> can be changed to <in-progress>, <problem>, <done>, and <cancelled>.\n"
        "Orders in state <problem> can be changed to <in-progress>, <paused>, <done> and <cancelled>.");
    // in-edit is left out because no row of kTransitions leads to it.
    cmd.markChoices("state", {"not-started", "in-progress", "paused", "problem", "done", "cancelled"});
    cmd.flags().addText("custom-order-id", "", "",
                        "A custom order id for the order - it must be unique within all custom order ids. Submitting\n"
                        "an empty string resets a custom order id. Overwriting an existing custom order id requires\n"
                        "the permission UPDATE_EXISTING_CUSTOM_ORDER_ID.");
    cmd.bind("state", options.state);
    cmd.bind("custom-order-id", options.customOrderID);
}

}  // namespace

void registerOrderEditCommands(cli::Command& order) {
    // The reference must point into the options that handle returned, since the handler reads the
    // ID from there. A local variable would be gone by the time the command line is parsed.
    const auto idFlag = [](cli::Command& leaf, std::int64_t& orderID) {
        leaf.flags().addInt("order-id", "", 0, "The ID of the order");
        leaf.bind("order-id", orderID);
    };

    auto& create = order.add("create", "Create order", {}, cli::maximumNArgs(1));
    create.writes = true;
    create.prints = json::prints<records::order>();
    create.aliases = {"new"};
    create.longHelp =
        "Create an order and return it. The first argument is the name of the order, which --name can also set.\n"
        "With --lang the name is stored in that language, otherwise in the default language. Further settings\n"
        "come from the flags, or the whole order as JSON from standard input.";
    api::describeStdinBody(create);
    auto& createOptions = create.handle(runOrderCreate);
    addOrderCreateFlags(create, createOptions);
    create.flags().addText("custom-order-id", "", "",
                           "A custom order id for this order - it must be unique within all custom order ids");
    create.bind("custom-order-id", createOptions.customOrderID);
    create.bind(api::kBodyFileFlag, createOptions.bodyFile);
    // These flags feed the body that createOrderEditJSON builds; --lang goes into the query and is
    // not listed. A new body flag of create belongs in this list too.
    api::markBodyFlags(create, {"name", "description", "comments", "priority", "start-date", "due-date", "assignee-id",
                                "can-be-taken-over", "automatic-completion", "custom-order-id"});

    auto& update = order.add("update [order-id]", "Update order", {}, cli::maximumNArgs(1));
    update.writes = true;
    update.prints = json::prints<records::order>();
    update.longHelp = "Update the metadata of an order by ID. Without --order-id the first argument is the order ID.";
    auto& updateOptions = update.handle(runOrderUpdate);
    idFlag(update, updateOptions.orderID);
    addOrderCreateFlags(update, updateOptions);
    addOrderUpdateFlags(update, updateOptions);

    auto& copy = order.add("copy", "Copy an order", {}, cli::maximumNArgs(1));
    copy.writes = true;
    copy.prints = json::prints<records::order>();
    copy.longHelp =
        "Duplicate an order into the state \"in-edit\" or \"not-started\". The order must not be in the state\n"
        "\"template\". A start date has to be set.";
    auto& copyOptions = copy.handle(runOrderCopy);
    idFlag(copy, copyOptions.orderID);
    copy.flags().addText("state", "", "not-started",
                         "The state of the copied order. Possible values: \"in-edit\", \"not-started\"");
    copy.markChoices("state", {"in-edit", "not-started"});
    copy.flags().addBool("use-latest-instruction", "", false, "Set for using the latest instruction");
    // Deprecated but still bound below, and runOrderCopy still sends the key when the flag is set.
    copy.markDeprecated("use-latest-instruction",
                        "This flag will be removed in the next version. You can setup the use latest flag for each "
                        "instruction individually.");
    copy.flags().addText("start-date", "", "",
                         "Set a start-date for the copied order, must be according to ISO 8601 (UTC), and seconds "
                         "have to be given, e.g. 2019-07-23T13:10:11+02:00");
    copy.markRequired("start-date");
    copy.flags().addText("end-date", "", "",
                         "Set an end-date for the copied order, must be according to ISO 8601 (UTC), and seconds have "
                         "to be given, e.g. 2019-07-23T13:10:11+02:00");
    copy.bind("lang", copyOptions.lang);
    copy.bind("state", copyOptions.state);
    copy.bind("use-latest-instruction", copyOptions.useLatestInstruction);
    copy.bind("start-date", copyOptions.startDate);
    copy.bind("end-date", copyOptions.endDate);

    auto& publish = order.add("publish [order-id]", "Publish order", {}, cli::maximumNArgs(1));
    publish.writes = true;
    publish.prints = json::prints<records::order>();
    publish.longHelp =
        "Publish an order. The first argument is the order ID. The order must be in the state \"in-edit\" or\n"
        "\"template\"; for an order in the state \"template\" the exact start date that belongs to the scheduled\n"
        "order has to be given with --start-date.";
    auto& publishOptions = publish.handle(runOrderPublish);
    idFlag(publish, publishOptions.orderID);
    publish.flags().addText("start-date", "", "",
                            "The exact start date of the order, must be according to ISO 8601 (UTC), e.g. "
                            "2019-07-23T13:10:11+02:00");
    publish.bind("start-date", publishOptions.startDate);

    auto& archive = order.add("archive", "Archive order", {}, cli::maximumNArgs(1));
    archive.writes = true;
    archive.prints = json::prints<records::order>();
    // handle is called inside the argument because the ID is the one option this leaf binds;
    // unarchive and delete do the same.
    idFlag(archive, archive.handle(runOrderArchive).orderID);

    auto& unarchive = order.add("unarchive", "Unarchive order", {}, cli::maximumNArgs(1));
    unarchive.writes = true;
    unarchive.prints = json::prints<records::order>();
    idFlag(unarchive, unarchive.handle(runOrderUnarchive).orderID);

    auto& del = order.add("delete [order-id]", "Delete a single order by ID.", {}, cli::maximumNArgs(1));
    del.writes = true;
    del.prints = json::printsNothing();
    del.aliases = {"del", "rm"};
    idFlag(del, del.handle(runOrderDelete).orderID);
}

}  // namespace zem::cmd
