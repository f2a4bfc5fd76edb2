# Asks fish's own completion engine, as on a Tab, for each LINE after loading SCRIPT (as fish
# loads a vendor completion): prints "> LINE", then each candidate and, after a tab, its
# description.
# Usage: fish -N complete.fish SCRIPT LINE...
source $argv[1]
for line in $argv[2..-1]
    echo "> $line"
    complete -C"$line" | LC_ALL=C sort
end
