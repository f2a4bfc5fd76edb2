// The order group: listing and reading orders, their contents (instructions, variables,
// classifier entries, progresses) and the scheduled-order listing.

#include "cmd/order.hpp"

#include <limits>
#include <string>
#include <vector>

#include "api/classifier_entries.hpp"
#include "api/input.hpp"
#include "api/pagination.hpp"
#include "api/query.hpp"
#include "api/request.hpp"
#include "cmd/families.hpp"
#include "json/reader.hpp"
#include "records/paging.hpp"

namespace zem::cmd {
namespace {

constexpr const char* kLangUsage =
    "Language to use; if not set the servers default is used; does not always have an effect";

// Builds the help text that the four time filters share, so only the attribute name differs. The
// view is copied into a string first because a literal and a string_view cannot be joined with +.
std::string timeRangeUsage(std::string_view attribute) {
    return "Time range filter which is applied on the " + std::string(attribute) +
           " attribute; timestamps must be according to ISO 8601 (UTC), e.g. "
           "2019-07-23T13:10:11+02:00..2019-08-23T13:10:11+02:00 (for from..to) or ..2019-08-23T13:10:11+02:00 (for "
           "the half open interval)";
}

// Adds the keys that depend on --all, --states and --order-ids. The server's default without
// a states key lists only unfinished orders; listed IDs are looked up in every state.
void applyQueryParametersForOrderLs(bool all, http::Values& values, const std::vector<std::string>& states,
                                    const std::vector<std::int64_t>& orderIDs) {
    // Tested before the order IDs are looked at, so the pair is refused even when --order-ids
    // would have settled the states by itself.
    if (all && !states.empty()) fatal("Cannot use \"states\" and \"--all or -a\" flags together", ErrorKind::usage);
    if (!orderIDs.empty()) {
        for (auto id : orderIDs)
            if (id < 0) fatal("Order ids must be positive", ErrorKind::usage);
        values["ids"] = {api::bracketedList(orderIDs)};
        // With --order-ids=4,7 alone the states become "all", so a finished order is found too;
        // adding --states=paused narrows the same lookup to paused orders. The --all flag needs no
        // handling in this branch, as it could only ask for the same "all".
        values["states"] = states.empty() ? std::vector<std::string>{"all"} : states;
        return;
    }
    // When neither flag is given, no states key is written at all, which leaves the choice to the
    // server.
    if (!states.empty()) values["states"] = states;
    else if (all) values["states"] = {"all"};
}

struct OrderLsOptions {
    // Shared with the scheduled listing; the fields below it belong to the plain listing only.
    OrderLsFilter filter;
    bool all = false;
    std::vector<std::string> states;
    std::vector<std::int64_t> orderIDs;
    api::PagingOptions paging;
};

struct OrderGetOptions {
    std::int64_t orderID = 0;
    std::string lang;
};

struct OrderAddInstructionOptions {
    std::int64_t orderID = 0;
    std::int64_t instructionID = 0;
    std::int64_t quantity = 1;
    // -1 stands for "not given" and matches the default of the flag. Zero is an ordinary value
    // here and is sent.
    std::int64_t position = -1;
    std::int64_t subAssigneeID = 0;
    bool useLatestInstruction = true;
};

struct OrderAddVariablesOptions {
    std::int64_t orderID = 0;
};

struct OrderRemoveProgressOptions {
    std::int64_t orderID = 0;
    std::vector<std::int64_t> progressIDs;
    bool archived = true;
};

// The filter keys come first and the keys for states and IDs are added to the same map, which is
// then moved into the paginated request. Nothing may use values after that move.
void runOrderLs(const OrderLsOptions& options, const cli::Args&) {
    http::Values values = orderLsCreateValues(options.filter);
    applyQueryParametersForOrderLs(options.all, values, options.states, options.orderIDs);
    api::runPaginatedList<records::paginatedOrder>(options.paging, "api/order", std::move(values),
                                                   api::Paging::optional);
}

void runOrderGet(const OrderGetOptions& options, const cli::Args& args) {
    http::Values query = api::langQuery(options.lang);
    auto id = api::getID(options.orderID, args, "order-id");
    records::order order;
    api::getAndPrint(orderPath(id), query, order);
}

// The options type of this command is the filter itself, so there is no --all, --states,
// --order-ids or paging here. The whole query comes from orderLsCreateValues.
void runOrderScheduledLs(const OrderLsFilter& filter, const cli::Args&) {
    json::List<records::scheduledOrder> orders;
    api::getAndPrint("api/order/scheduled", orderLsCreateValues(filter), orders);
}

void runOrderAddInstruction(const OrderAddInstructionOptions& options, const cli::Args&) {
    api::requireConfig();
    auto orderID = options.orderID;
    // Marking the flag as required does not cover an explicit --order-id=0, which would otherwise
    // end up in the path as api/order/0.
    if (orderID == 0) fatal("Order ID not specified", ErrorKind::usage);
    auto instructionID = options.instructionID;
    if (instructionID == 0) fatal("Instruction ID not specified", ErrorKind::usage);

    json::Value::Object body;
    body["quantity"] = options.quantity;
    // The key is left out for -1, so an explicit --position=-1 has the same effect as no flag: the
    // help text promises the last position for it.
    if (options.position != -1) body["position"] = options.position;
    if (options.subAssigneeID != 0) body["subAssigneeId"] = options.subAssigneeID;
    // Sent with either value, because the flag is on by default and switching it off must be
    // visible in the request.
    body["useLatestInstruction"] = options.useLatestInstruction;

    const std::string path = orderPath(orderID) + "/instruction/" + std::to_string(instructionID);
    // The reply is not kept: failure ends the command inside sendOrFail, and success is reported
    // only by the log line, in keeping with printsNothing at the registration.
    api::sendOrFail(api::call("PUT", path, api::encodeBody(json::Value(body))), "Error attaching instruction to order: ");
    logLine("Successfully attached instruction to order");
}

void runOrderAddVariables(const OrderAddVariablesOptions& options, const cli::Args&) {
    // Comes before standard input is read, so a problem with the configuration shows up before
    // anybody has typed or piped in the variables.
    api::requireConfig();
    auto orderID = options.orderID;
    if (orderID == 0) fatal("Order ID not specified", ErrorKind::usage);
    // Standard input is read to its end even from a terminal: the variables come only from there.
    std::string data = api::getDataFromStdin();
    if (!json::checkValid(data)) fatal("Input is not in valid JSON encoding");
    // The text goes out exactly as it was read. It was checked for valid JSON but not decoded and
    // encoded again, so number formats and the order of keys stay as the user wrote them.
    api::sendOrFail(api::call("PATCH", orderPath(orderID) + "/variables", data), "Error attaching variables to order: ");
    logLine("Successfully attached variables to order");
}

// Turns the list of progress IDs into one DELETE request with a body. Every ID is checked before
// the request is made, so one bad ID means that none of them is removed.
void runOrderRemoveProgress(const OrderRemoveProgressOptions& options, const cli::Args& args) {
    auto id = api::getID(options.orderID, args, "order-id");
    const bool archived = options.archived;
    // One entry for each ID, and each carries the same archived setting, since the flag applies to
    // the whole call.
    std::vector<records::removeProgressFromOrder> body;
    for (auto progressID : options.progressIDs) {
        // Progress IDs are unsigned on the server; refuse what could only be sent wrapped around.
        if (progressID < 1) fatal("Progress IDs must be positive", ErrorKind::usage);
        // The largest ID accepted is 4294967295. One more, 4294967296, would become 0 in the cast
        // below and so name a different progress.
        if (progressID > std::numeric_limits<std::uint32_t>::max())
            fatal("Progress ID out of range: " + std::to_string(progressID), ErrorKind::usage);
        body.push_back({.ProgressID = static_cast<std::uint32_t>(progressID), .Archived = archived});
    }
    api::requireConfig();
    const std::string path = orderPath(id) + "/progress";
    api::sendOrFail(api::call("DELETE", path, api::encodeBody(body)), "Error occur while removing progress from an order " + path + ": ");
    logLine("Successfully remove progress from an order");
}

}  // namespace

// Gives the path without a slash at the end, so callers add their own: orderPath(12) + "/progress"
// is api/order/12/progress. The ID is not checked here.
std::string orderPath(std::int64_t id) { return "api/order/" + std::to_string(id); }

// Declares the filter flags that both order listings share and ties them to the given filter. The
// filter must outlive the parsing of the command line, so callers pass one that lives inside the
// options returned by handle. A new filter needs a flag, a binding here and a key in
// orderLsCreateValues.
void addOrderLsFlags(cli::Command& cmd, OrderLsFilter& filter) {
    auto& f = cmd.flags();
    f.addText("start-date", "", "", timeRangeUsage("start-date"));
    f.addText("due-date", "", "", timeRangeUsage("due-date"));
    f.addText("created-at", "", "", timeRangeUsage("created-at"));
    f.addText("updated-at", "", "", timeRangeUsage("updated-at"));
    f.addText("classifier-combination", "", "intersection",
              "Set on \"union\" or \"intersection\" for applying that combination operation on the results of the "
              "classifier entries");
    cmd.markChoices("classifier-combination", {"union", "intersection"});
    f.addBool("include-classifier-children", "", false, "Set for including results from child classifier entries");
    f.addBool("include-classifier-parents", "", false, "Set for including results from parent classifier entries");
    f.addIntList("classifier-ids", "", "Filter list by classifier ids. Usage: --classifier-ids=1,2,3");
    f.addIntList("classifier-entry-ids", "", "Filter list by classifier entry id. Usage: --classifier-entry-ids=1,2,3");
    cmd.persistentFlags().addText("lang", "l", "", kLangUsage);
    f.addText("search", "", "", "Search for order name");
    // The shown default of false is not what gets sent: the bound field is an optional, so leaving
    // the flag out and giving --can-be-taken-over=false are two different requests.
    f.addBool("can-be-taken-over", "", false, "Filter for orders that can (not) be taken over");
    f.addIntList("sub-assignee-id", "",
                 "Filter for orders that have instructions sub assigned to one of the given sub assignees");
    f.addIntList("assignee-id", "", "Filter for orders that are assigned to one of the given assignees");
    f.addIntList("priority", "", "Filter for orders of the given priorities");
    f.addTextList("custom-order-ids", "", "Filter list by custom order ids. Usage: --custom-order-ids=ord-1,12,t3");
    cmd.bind("start-date", filter.startDate);
    cmd.bind("due-date", filter.dueDate);
    cmd.bind("created-at", filter.createdAt);
    cmd.bind("updated-at", filter.updatedAt);
    cmd.bind("classifier-combination", filter.classifierCombination);
    cmd.bind("include-classifier-children", filter.includeClassifierChildren);
    cmd.bind("include-classifier-parents", filter.includeClassifierParents);
    cmd.bind("classifier-ids", filter.classifierIDs);
    cmd.bind("classifier-entry-ids", filter.classifierEntryIDs);
    cmd.bind("lang", filter.lang);
    cmd.bind("search", filter.search);
    cmd.bind("can-be-taken-over", filter.canBeTakenOver);
    cmd.bind("sub-assignee-id", filter.subAssigneeIDs);
    cmd.bind("assignee-id", filter.assigneeIDs);
    cmd.bind("priority", filter.priorities);
    cmd.bind("custom-order-ids", filter.customOrderIDs);
}

// Turns a filter into query keys and leaves out whatever was not set, so an empty filter gives an
// empty query. It only reads the filter and returns a fresh map, to which the plain listing adds
// its own keys.
http::Values orderLsCreateValues(const OrderLsFilter& filter) {
    http::Values values;
    // Three cases: no value sends no key and so does not filter, true asks for the orders that can
    // be taken over, and false asks for those that cannot.
    if (filter.canBeTakenOver) values["canBeTakenOver"] = {*filter.canBeTakenOver ? "true" : "false"};
    // clang-format off
    const std::pair<const char*, const std::vector<std::int64_t>*> idLists[] = {
        {"subAssigneeId", &filter.subAssigneeIDs}, {"assigneeId", &filter.assigneeIDs}, {"priority", &filter.priorities},
        {"selectedClassifierIds", &filter.classifierIDs}, {"selectedClassifierEntryIds", &filter.classifierEntryIDs},
    };
    // Both tables pair a query key with a pointer to a field, which avoids copying the lists and
    // texts. The pointers are used only within this call, while the caller's filter is still
    // alive.
    const std::pair<const char*, const std::string*> texts[] = {
        {"search", &filter.search}, {"startDate", &filter.startDate}, {"dueDate", &filter.dueDate},
        {"createdAt", &filter.createdAt}, {"updatedAt", &filter.updatedAt}, {"lang", &filter.lang},
    };
    // clang-format on
    for (const auto& [key, ids] : idLists)
        if (!ids->empty()) values[key] = {api::bracketedList(*ids)};
    // Kept out of the table above because these IDs are texts, such as ord-1, while the table
    // holds lists of integers.
    if (!filter.customOrderIDs.empty()) values["customOrderIds"] = {api::bracketedList(filter.customOrderIDs)};
    for (const auto& [key, value] : texts)
        if (!value->empty()) values[key] = {*value};
    // Without the flag the server applies its own combination, whatever the help shows as default.
    if (filter.classifierCombination) values["classifierCombination"] = {*filter.classifierCombination};
    // These two are plain switches: off sends no key, so --include-classifier-children=false is
    // the same as leaving the flag out.
    if (filter.includeClassifierChildren) values["includeClassifierChildren"] = {"true"};
    if (filter.includeClassifierParents) values["includeClassifierParents"] = {"true"};
    // addOrderLsFlags does not bind this field; the plain listing does so itself.
    if (!filter.archived.empty()) values["archived"] = {filter.archived};
    return values;
}

// Builds the command tree of the order group. The pattern repeats: declare the flags, take the
// options object from handle, then bind each flag to a field. A flag that is declared but not
// bound would be accepted on the command line without reaching the handler.
void registerOrderCommands(cli::Command& root) {
    cli::Command& order = root.at("order");
    // Declared on the group so that the commands below it can bind lang without declaring it, as
    // get does.
    order.persistentFlags().addText("lang", "l", "", kLangUsage);

    auto& ls = order.add("ls", "List orders");
    ls.prints = json::prints<json::List<records::order>>();
    ls.aliases = {"list"};
    ls.longHelp =
        "List orders. Without flags only orders that are not finished are shown, that is orders in the states\n"
        "\"in-edit\", \"not-started\", \"in-progress\", \"paused\" or \"problem\". Use --all to show all orders.";
    ls.flags().addBool("all", "a", false, "Show all orders and cannot be used with the combination of --states flag");
    ls.flags().addTextList("states", "", "Filter order list by states.Usage: --states=\"in-progress\",\"paused\"");
    // "all" is not among the choices. The handler puts it into the query itself, for --all or for
    // --order-ids without states.
    ls.markChoices("states", {"in-edit", "not-started", "in-progress", "paused", "problem", "done", "cancelled", "template"});
    ls.flags().addIntList("order-ids", "", "Filter list by order ids. Usage: --order-ids=1,2,3");
    ls.flags().addText("archived", "", "exclude",
                       "Filters the order by 'archived' property. Allowed values are: (include | exclude | only)");
    ls.markChoices("archived", {"include", "exclude", "only"});
    // handle has to come before the next calls, because the paging flags and the filter flags are
    // tied to fields inside the object it returns.
    auto& lsOptions = ls.handle(runOrderLs);
    api::addPaginationFlags(ls, lsOptions.paging);
    addOrderLsFlags(ls, lsOptions.filter);
    // Bound here and not in addOrderLsFlags because the scheduled listing has no such flag.
    ls.bind("archived", lsOptions.filter.archived);
    ls.bind("all", lsOptions.all);
    ls.bind("states", lsOptions.states);
    ls.bind("order-ids", lsOptions.orderIDs);

    auto& get = order.add("get [order-id]", "Retrieve a single order by ID.", {}, cli::maximumNArgs(1));
    get.prints = json::prints<records::order>();
    get.flags().addInt("order-id", "", 0, "The ID of the order");
    auto& getOptions = get.handle(runOrderGet);
    get.bind("order-id", getOptions.orderID);
    get.bind("lang", getOptions.lang);

    auto& getEntries =
        get.add("classifier-entry", "Retrieve the list of external classifier entries attached to an order.",
                {}, cli::maximumNArgs(1));
    getEntries.aliases = {"class-e"};
    getEntries.flags().addInt("order-id", "", 0, "The ID of the order");
    // This command gets no handler of its own here. The shared helper receives the command, the
    // path prefix and the name of the flag that holds the ID, so that name must match the flag
    // declared just above.
    api::handleGetClassifierEntries(getEntries, "api/order", "order-id");

    // Receives the order group, not the root, so its commands are added beside the ones made here.
    registerOrderEditCommands(order);

    auto& add = order.add("add", "Add other objects to orders");

    auto& addInstruction = add.add("instruction", "Add instruction to order", {}, cli::noArgs());
    addInstruction.writes = true;
    addInstruction.prints = json::printsNothing();
    addInstruction.aliases = {"instr"};
    addInstruction.longHelp = "Add an instruction to an order. The order must be in the state \"in-edit\".";
    addInstruction.flags().addInt("order-id", "", 0, "The ID of the order (required)");
    addInstruction.flags().addInt("instruction-id", "", 0, "The ID of the instruction (required)");
    addInstruction.flags().addInt("quantity", "", 1, "How often should the instruction be repeated");
    addInstruction.flags().addInt("position", "", -1,
                                  "On which position should instruction be added, if unspecified use last position");
    addInstruction.flags().addInt("sub-assignee-id", "", 0, "User ID to whom the instruction should be assigned to");
    addInstruction.flags().addBool("use-latest-instruction", "", true,
                                   "Specify if the latest instruction should be used");
    addInstruction.markRequired("order-id");
    addInstruction.markRequired("instruction-id");
    auto& instructionOptions = addInstruction.handle(runOrderAddInstruction);
    addInstruction.bind("order-id", instructionOptions.orderID);
    addInstruction.bind("instruction-id", instructionOptions.instructionID);
    addInstruction.bind("quantity", instructionOptions.quantity);
    addInstruction.bind("position", instructionOptions.position);
    addInstruction.bind("sub-assignee-id", instructionOptions.subAssigneeID);
    addInstruction.bind("use-latest-instruction", instructionOptions.useLatestInstruction);

    auto& addVariables = add.add("variables", "Add variables to order", {}, cli::noArgs());
    addVariables.writes = true;
    addVariables.prints = json::printsNothing();
    addVariables.aliases = {"var"};
    addVariables.longHelp =
        "Add a set of variables with order specific information to an order. The order must be in the state\n"
        "\"in-edit\". The data must be given as a JSON object on standard input.";
    addVariables.flags().addInt("order-id", "", 0, "The ID of the order (required)");
    addVariables.markRequired("order-id");
    // handle is evaluated first, as part of the argument, and returns the options whose orderID
    // the flag is then tied to.
    addVariables.bind("order-id", addVariables.handle(runOrderAddVariables).orderID);

    auto& addEntry =
        add.add("classifier-entry", "Attach a classifier entry to an order. The order must be in the state 'in-edit'.",
                {}, cli::noArgs());
    addEntry.aliases = {"class-e"};
    addEntry.longHelp =
        "Attach a classifier entry to an order. The order must be in the state 'in-edit'.\n"
        "An order ID or classifier entry ID that does not exist is ignored without an error.";
    addEntry.flags().addInt("order-id", "", 0, "The ID of the order (required)");
    addEntry.markRequired("order-id");
    // This call declares the entry flags and the next one sets up the assignment. Both are given
    // the same SingleEntryFlag value and should be changed together, so that the flags declared
    // and the flags expected agree.
    api::addClassifierEntryAssignFlags(addEntry, "The IDs of the classifier entry (required)",
                                       api::SingleEntryFlag::yes);
    api::handleClassifierEntryAssignment(addEntry, "order", "order-id", api::Assign::attach, api::SingleEntryFlag::yes);

    auto& remove = order.add("remove", "Remove other object from orders");

    auto& removeEntry = remove.add("classifier-entry",
                                   "Detach a classifier entry from an order. The order must be in the state 'in-edit'.",
                                   {}, cli::noArgs());
    removeEntry.aliases = {"class-e"};
    removeEntry.longHelp =
        "Detach a classifier entry from an order. The order must be in the state 'in-edit'.\n"
        "An order ID or classifier entry ID that does not exist is ignored without an error.";
    removeEntry.flags().addInt("order-id", "", 0, "The ID of the order (required)");
    removeEntry.markRequired("order-id");
    api::addClassifierEntryAssignFlags(removeEntry, "The ID of the classifier entry (required)",
                                       api::SingleEntryFlag::yes);
    // Mirrors the attach command above; apart from the command itself, only Assign::detach differs
    // in this call.
    api::handleClassifierEntryAssignment(removeEntry, "order", "order-id", api::Assign::detach,
                                         api::SingleEntryFlag::yes);

    auto& removeProgress =
        remove.add("progress", "Remove progress from an order.", {}, cli::noArgs());
    removeProgress.writes = true;
    removeProgress.prints = json::printsNothing();
    removeProgress.flags().addInt("order-id", "", 0, "The ID of the order (required)");
    removeProgress.flags().addIntList("progress-ids", "", "The IDs of the progresses to remove (required)");
    // On by default, so removing a progress also asks for it to be archived unless the user
    // switches this off. The same default stands in OrderRemoveProgressOptions; keep the two
    // equal.
    removeProgress.flags().addBool(
        "archived", "", true,
        "If you only want to remove the report from the order without archiving it use --archived=false");
    removeProgress.markRequired("order-id");
    removeProgress.markRequired("progress-ids");
    auto& removeOptions = removeProgress.handle(runOrderRemoveProgress);
    removeProgress.bind("order-id", removeOptions.orderID);
    removeProgress.bind("progress-ids", removeOptions.progressIDs);
    removeProgress.bind("archived", removeOptions.archived);

    auto& scheduled = order.add("scheduled", "Interact with scheduled orders");

    auto& scheduledLs = scheduled.add("ls", "List all scheduled orders", {}, cli::noArgs());
    scheduledLs.prints = json::prints<json::List<records::scheduledOrder>>();
    scheduledLs.aliases = {"list"};
    scheduledLs.longHelp =
        "List all scheduled orders. At least the start-date or the due-date time filter has to be given, as a\n"
        "half open interval \"..to\" or a range \"from..to\", in ISO 8601.";
    // handle returns the OrderLsFilter directly, because that is the options type of
    // runOrderScheduledLs, and the shared flags are tied straight to it. The handler does not test
    // for the time filter named in the help text; an empty date is simply left out of the query.
    addOrderLsFlags(scheduledLs, scheduledLs.handle(runOrderScheduledLs));
}

}  // namespace zem::cmd
