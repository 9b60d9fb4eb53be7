# Sourced by the scripts that hand a Wine program a folder of their own under
# a short name: map_drive PREFIX FOLDER links the first free drive letter of
# PREFIX to FOLDER and sets drive ("T:") and drive_link (the link, for the
# script to remove on its way out). Fails when no letter is free.
drive=""
drive_link=""

map_drive() {
    for letter in t u v w x y; do
        if [ ! -e "$1/dosdevices/$letter:" ] && [ ! -L "$1/dosdevices/$letter:" ]; then
            drive_link="$1/dosdevices/$letter:"
            ln -s "$2" "$drive_link"
            drive=$(echo "$letter:" | tr '[:lower:]' '[:upper:]')
            return 0
        fi
    done
    echo "no free drive letter in $1" >&2
    return 1
}
