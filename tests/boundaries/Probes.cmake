# What a target sees of the rooms: each probe is one source that includes one header, compiled
# as a target that links one library. `sees` must compile; `blind` must fail, for want of that
# header. Read by CMakeLists.txt, which makes the probes, and by Boundaries.cmake, which builds
# them: the table is written once. The probes are made under tests/, so the project root is
# their include directory as it is every test's: a blind probe also shows the root opens no room.
#
#        probe                    expect  links             header
hc_probe(own_header               sees    hc_hllapi         hllapi/Binding.h)
hc_probe(public_dependency        sees    hc_hllapi         platform/CodePage.h)
hc_probe(public_of_public         sees    hc_runner         platform/CodePage.h)
hc_probe(console_public_viewer    sees    hc_console        viewer/TextViewer.h)
hc_probe(unlinked_room            blind   hc_hllapi         viewer/ScreenViews.h)
hc_probe(unlinked_room_below      blind   hc_platform       hllapi/Binding.h)
# A library's PRIVATE links stay its own: the script language uses the interface vocabulary and
# the screen rows in its sources alone, the runner the same.
hc_probe(private_dependency       blind   hc_script         hllapi/Binding.h)
hc_probe(private_room_below       blind   hc_runner         screen/ScreenRows.h)
hc_probe(private_of_public        blind   hc_runner         hllapi/Functions.h)
# The script language no longer reaches the viewer, nor the trace library the script language.
hc_probe(script_without_viewer    blind   hc_script         viewer/ScreenViews.h)
hc_probe(trace_without_script     blind   hc_trace          script/Script.h)
# The judging is a header of its own: the host's portable part takes its guard bytes from it
# without seeing the call scripts.
hc_probe(host_core_judging        sees    hc_host_core      script/Judging.h)
hc_probe(host_core_without_script blind   hc_host_core      script/Script.h)
if(HC_WIN32)
  # One room, two libraries: the host program's side does not see the client's header.
  hc_probe(host_core_without_client blind hc_host_core      host/HostProcess_win.h)
  hc_probe(host_client            sees    hc_host_client    host/HostProcess_win.h)
  hc_probe(console_public_client  sees    hc_console        host/HostProcess_win.h)
  # The run is written against the call port; hllapi-run alone brings the host's client.
  hc_probe(runner_without_client  blind   hc_runner         host/HostProcess_win.h)
endif()
