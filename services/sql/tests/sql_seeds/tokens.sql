SELECT 'open /* [x "y -- z
 x'41' 0x1F 1e5 .5 ?12 :a @b $c ->> || <>  س