# The rooms of the house and which rooms the files of each may include ("room/File.h"). Calls flow one
# way, from the programs down to the hardware; a room's files may always include each other. A file
# belongs to the longest room that holds it; cmake/check-includes.cmake holds every file to this table.
#
#  room            may include
set(QX_ROOM_RULES
  "app             measure settings startup port"
  "cli             serve record measure settings startup port"
  "serve           scpi record measure settings port"
  "plot            record settings startup"
  "record          measure settings port"
  "scpi"
  "measure         port"
  "settings"
  "startup"
  "port"
  "driver/linux    port"
  "driver/sim      sim port"
  "sim             port"
  "kernel          sim port"
  "tests           *"
  "bench           *"
  "fuzz            settings scpi"
)
